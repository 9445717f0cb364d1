#pragma once

#include "app/FrameRequests.h"
#include "app/IrrIMGUI.h"
#include "app/KeyCommands.h"
#include "app/SceneImage.h"
#include "model/Selection.h"
#include "model/UnitTree.h"
#include "panels/ActionButtons.h"
#include "panels/FilterWindow.h"
#include "panels/KeysWindow.h"
#include "panels/LabelImages.h"
#include "panels/MultiUnitWindow.h"
#include "panels/SearchWindow.h"
#include "panels/SummaryWindow.h"
#include "panels/UnitDataWindow.h"
#include "panels/UnitNames.h"
#include "panels/WelcomeWindow.h"
#include "report/Report.h"
#include "scene/ColourTextures.h"
#include "scene/Layout.h"
#include "scene/LinkLines.h"
#include "scene/OrbitCamera.h"
#include "scene/Picking.h"
#include "scene/TargetMarker.h"

#include <vector3d.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace video {
class IVideoDriver;
}
namespace scene {
class ISceneManager;
class ISceneCollisionManager;
class ICameraSceneNode;
class ISceneNode;
} // namespace scene
} // namespace irr

// Values computed once per frame and read by several steps of it.
struct FrameValues {
    ScreenMetrics screen;
    irr::core::vector3df cameraPosition;
    float cameraDistance = 0.0f;
    bool mouseMoved = false;
    int prevMouseX = 0;
    int prevMouseY = 0;
    int lastFps = -1;
};

// "Varnok Engine [<driver>] fps: <rate>", then " - <opened>" when a folder or CSV file was named on the
// command line.
std::wstring frameRateCaption(const wchar_t* driverName, int fps, const std::wstring& opened = {});

// The folder's name for the caption: a character the locale cannot encode, or bytes that are not UTF-8,
// show as "?".
std::wstring captionName(const std::string& folderName);

struct ApplicationOptions {
    // Fixed in code; the program itself always runs with the default.
    SphereDetail sphereDetail = SphereDetail::Adaptive;
    // Where nodes.txt and nodesD.txt are read from; empty for the working directory.
    std::filesystem::path dataFolder;
    // The CSV file read instead of them; empty when none was named.
    std::filesystem::path csvFile;
    // Records the unit table holds.
    int maxUnits = MAX_UNITS;
    // Whether a frame that would draw the same scene as the last shows its kept picture instead; off, every
    // frame draws the whole scene, as a measurement of the drawing needs.
    bool keepStillScene = true;
    // A scene slower than this to draw whole, in milliseconds, is drawn as a draft while the camera moves and
    // in shares once it rests.
    unsigned draftAfterMs = DRAFT_AFTER_MS;
};

// The whole program: start-up, the frame loop and shutdown.
class Application {
  public:
    explicit Application(ApplicationOptions options = {});
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    // Runs until the window is closed. Returns the process exit code.
    int run();

  private:
    bool startUp();
    void runFrame();
    void shutDown();
    void updateCaption();
    PointerInput readPointerInput() const;
    SceneMouse sceneMouse();
    RequestTargets requestTargets();
    // The card of the unit under the pointer and, unless switched off, the labels; after the scene mouse
    // handling, so both show this frame's hover and this frame's windows.
    void drawUnitNames(const PointerInput& input);
    void carryOut(ActionButton button);
    // Writes the next pages of a running export and shows how far it got or how it ended.
    void continueReport();
    void handleKeys();
    void takePicture();
    // Draws the spheres repainted over the kept picture, as many as a frame allows; whether all are drawn.
    bool touchUpScene(irr::core::dimension2du screen);
    // Draws the next share of the whole scene into the picture, starting afresh when `first`; whether all of
    // it is drawn.
    bool drawSceneShare(bool first);
    // Fills `linkLines` for the scene being drawn, keeping the last scene's where they still stand.
    void collectLinkLines(bool draft);
    // Weighs the link lines as the camera saw them in the scene just drawn.
    void weighLinkLines();

    ApplicationOptions options;
    std::unique_ptr<IrrIMGUI::CIMGUIEventReceiver> receiver;
    irr::IrrlichtDevice* device = nullptr;
    IrrIMGUI::IIMGUIHandle* gui = nullptr;
    ImFont* panelFont = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::scene::ISceneManager* sceneManager = nullptr;
    CameraRig rig;

    ColourTextures textures;
    Selection selection;
    OrbitCamera orbit;
    PointerState pointer;
    TargetMarker targetMarker;
    LinkLineBuffer linkLines;
    // UnitSpherePlacements when `linkLines` were last collected for a whole scene; none after a draft.
    std::optional<irr::u64> linkLinesPlacements;
    // The lines a touch-up draws again where it draws the scene again.
    LinkLineBuffer bandLines;
    SceneImage sceneImage;
    SceneDraft sceneDraft;
    std::unique_ptr<Organisation> organisation;
    FrameValues frame;
    WelcomePanel welcomePanel;
    UnitDataPanel unitDataPanel;
    MultiUnitPanel multiUnitPanel;
    SummaryFeed summaryFeed;
    SearchPanel searchPanel;
    FilterPanel filterPanel;
    KeysPanel keysPanel;
    ActionStatus actionStatus;
    // The export under way; a second press while it runs does nothing.
    std::unique_ptr<ReportExport> reportExport;
    UnitNamesView unitNames;
    UnitLabelCache unitLabelCache;
    // The labels' pictures, where the GUI is drawn.
    std::unique_ptr<LabelPictures> labelPictures;
    // The spheres recoloured since the scene was last drawn whole, to be drawn again over the kept picture.
    SceneRepaints repaints;
    // Drawn over the spheres: hidden while the first share of a scene drawn in shares runs the scene manager,
    // and drawn again by the share that draws the last sphere, and by the touch-ups.
    irr::scene::ISceneNode* grid = nullptr;
    // How far the shares of the scene have come: all spheres drawn, then the lines up to this one.
    struct SceneShareProgress {
        bool spheresDrawn = false;
        irr::u32 nextLine = 0;
    };
    SceneShareProgress sceneShare;
    // Whether the scene was last drawn as a draft, which a scene drawn in shares starts from.
    bool draftShown = false;
    // F12 was pressed; the picture is taken once the GUI is drawn.
    bool pictureRequested = false;
    // Named in the caption when a folder or a CSV file was given.
    std::wstring openedCaptionName;
};
