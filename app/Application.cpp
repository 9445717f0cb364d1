#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/FrameRequests.h"
#include "app/FreedMemory.h"
#include "app/InstalledFiles.h"
#include "app/Pictures.h"
#include "app/Theme.h"
#include "model/Utf8.h"
#include "report/Report.h"
#include "scene/CGridSceneNode.h"
#include "scene/CUnitSphereSceneNode.h"
#include "scene/Layout.h"
#include "scene/RendererHandOver.h"
#include "scene/SpherePainting.h"

#include <GL/gl.h>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

using namespace irr;

namespace {

// How long the outcome of an export or a picture stays under the action buttons.
constexpr double STATUS_SECONDS = 6.0;
// How long a frame may spend on report pages; at least one page is written each frame.
constexpr std::chrono::milliseconds REPORT_FRAME_BUDGET{30};

// The frame drawn so far, GUI included, from the back buffer. Irrlicht's own screenshot reads the front
// buffer, which holds the previous frame and, on software renderers under X, may hold nothing at all.
video::IImage* readBackBuffer(video::IVideoDriver& driver) {
    const core::dimension2du size = driver.getScreenSize();
    const std::size_t rowBytes = static_cast<std::size_t>(size.Width) * 3;
    std::vector<u8> rows(rowBytes * size.Height);
    // Errors left over from earlier drawing are not this read's; OpenGL keeps at most one per kind.
    for (int kind = 0; kind < 8 && glGetError() != GL_NO_ERROR; ++kind) {
    }
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGB,
                 GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (glGetError() != GL_NO_ERROR) {
        return nullptr;
    }
    video::IImage* image = driver.createImage(video::ECF_R8G8B8, size);
    if (image == nullptr) {
        return nullptr;
    }
    // OpenGL counts rows from the bottom.
    u8* pixels = static_cast<u8*>(image->lock());
    for (u32 y = 0; y < size.Height; ++y) {
        std::copy_n(rows.data() + (size.Height - 1 - y) * rowBytes, rowBytes, pixels + y * image->getPitch());
    }
    image->unlock();
    return image;
}

// Spheres recoloured over a kept picture in one frame at most; a rectangle over a crowd recolours the rest
// in the frames after, so no frame takes long.
constexpr size_t REPAINTS_PER_FRAME = 16384;
// After a repaint a frame draws the grid and the lines again over a band of the screen as high as this many
// lines spread evenly down the screen take up: the lines are most of what it costs.
constexpr u64 LINES_FINISHED_PER_FRAME = 10000;
// Behind the scene, whether drawn whole or in shares.
const video::SColor SCENE_BACKGROUND(0xff00000f);
// A scene drawn in shares draws this many triangles, points and lines a frame, after a first frame that sorts
// the spheres and draws none.
constexpr u32 PRIMITIVES_PER_SHARE = 60000;
// A draft draws lines costing at most this many primitives (see LINE_PIXELS_PER_PRIMITIVE), and where the
// lines left cost more, as from a root to tens of thousands of units around the camera, an even share of
// them. The lines of 100,000 units of four levels stay within it at every zoom (the closest close-ups come
// to about 100,000); a root with 100,000 children comes to about ten times as much.
constexpr u32 DRAFT_LINE_COST = 120000;

// The depth buffer shares its words with the stencil. Clearing depth alone makes a software renderer keep
// the stencil bits of every sample of every pixel one by one; clearing both together fills whole words.
void clearScreen(video::SColor background) {
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glDepthMask(GL_TRUE);
    const video::SColorf colour(background);
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthMask(depthWrites);
}

} // namespace

std::wstring frameRateCaption(const wchar_t* driverName, int fps, const std::wstring& opened) {
    std::wstring caption = std::wstring(L"Varnok Engine [") + driverName + L"] fps: " + std::to_wstring(fps);
    if (!opened.empty()) {
        caption += L" - " + opened;
    }
    return caption;
}

std::wstring captionName(const std::string& folderName) {
    // X turns the caption into the locale's encoding and drops all of it when one character does not fit.
    std::wstring name;
    for (const char32_t character : decodeUtf8(folderName)) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        const bool fits =
            std::wcrtomb(bytes, static_cast<wchar_t>(character), &state) != static_cast<size_t>(-1);
        name += fits ? static_cast<wchar_t>(character) : L'?';
    }
    return name;
}

Application::Application(ApplicationOptions options)
    : options(options), sceneDraft(options.draftAfterMs),
      organisation(std::make_unique<Organisation>(options.maxUnits)) {}

Application::~Application() = default;

int Application::run() {
    if (!startUp()) {
        return 1;
    }
    while (device->run()) {
        runFrame();
    }
    shutDown();
    return 0;
}

bool Application::startUp() {
    keepFreedMemoryForReuse();
    receiver = std::make_unique<IrrIMGUI::CIMGUIEventReceiver>();

    SIrrlichtCreationParameters params;
    params.DeviceType = EIDT_BEST;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2du(1080, 603);
    params.Bits = 32;
    params.ZBufferBits = 16;
    params.Fullscreen = false;
    params.Stencilbuffer = true;
    params.Vsync = false;
    params.AntiAlias = 16;
    params.HandleSRGB = false;
    params.WithAlphaChannel = false;
    params.IgnoreInput = false;
    params.Stereobuffer = false;
    params.HighPrecisionFPU = false;
    params.DriverMultithreaded = false;
    params.Doublebuffer = true;
    params.EventReceiver = receiver.get();
    params.WindowId = nullptr;
    params.LoggingLevel = ELL_INFORMATION;
    params.DisplayAdapter = 0;
    params.UsePerformanceTimer = true;
    device = createDeviceEx(params);
    if (device == nullptr) {
        receiver.reset();
        return false;
    }
    const std::filesystem::path& opened = options.csvFile.empty() ? options.dataFolder : options.csvFile;
    if (!opened.empty()) {
        openedCaptionName = captionName(openedName(opened));
    }
    device->setWindowCaption(openedCaptionName.empty() ? L"Varnok"
                                                       : (L"Varnok - " + openedCaptionName).c_str());
    device->setResizable(true);

    IrrIMGUI::SIMGUISettings settings;
    gui = IrrIMGUI::createIMGUI(device, receiver.get(), &settings);
    applyTheme(ImGui::GetStyle());
    std::vector<std::string> fontNotices;
    panelFont = loadFonts(*gui, locateFontFiles(".", installedDataFolder(runningExecutable())), fontNotices);
    if (LabelTexture* texture = gui->labelTexture()) {
        labelPictures = std::make_unique<LabelPictures>(*texture);
    }

    driver = device->getVideoDriver();
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    sceneManager = device->getSceneManager();

    textures = createColourTextures(driver);

    grid = addProgramGrid(sceneManager);
    rig = createCameraRig(sceneManager);

    frame.lastFps = -1;

    addCameraLight(rig, sceneManager);
    if (options.csvFile.empty()) {
        organisation->load(dataFile(options.dataFolder, "nodes.txt").string(),
                           dataFile(options.dataFolder, "nodesD.txt").string());
    } else {
        organisation->loadCsv(options.csvFile.string());
    }
    for (const std::string& message : organisation->messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    for (const std::string& notice : fontNotices) {
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
    welcomePanel.opened = "Opened: " + openedPath(opened).string();
    welcomePanel.warnings = organisation->messages;
    welcomePanel.warnings.insert(welcomePanel.warnings.end(), fontNotices.begin(), fontNotices.end());
    if (organisation->tree.filled == 0) {
        welcomePanel.warnings.push_back(openingHint());
        std::fprintf(stderr, "%s\n", welcomePanel.warnings.back().c_str());
    }
    if (organisation->listedUnits > 0) {
        // First in the window, above the file's own warnings, which can be many; last on standard error.
        const std::string hint = capacityHint(options.maxUnits, organisation->listedUnits, opened);
        welcomePanel.warnings.insert(welcomePanel.warnings.begin(), hint);
        std::fprintf(stderr, "%s\n", hint.c_str());
    }

    if (Node* root = organisation->tree.root) {
        const SphereStyle style{textures.PlainTexture, options.sphereDetail};
        LayoutUnit(root, sceneManager, style, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0));
    }
    centreOnOrigin(orbit, rig);
    welcomePanel.open = true;
    return true;
}

void Application::runFrame() {
    const core::dimension2du screen = driver->getScreenSize();
    frame.screen = screenMetrics(screen.Width, screen.Height);

    // A kept picture of the scene covers the whole screen, so only a frame that draws the scene clears it.
    driver->beginScene(false, false);
    const SceneKey sceneKey = sceneKeyOf(*rig.camera, screen, textures.repaints);
    const bool draft = sceneDraft.startFrame(device->getTimer()->getRealTime(), sceneKey);
    repaints.add(textures.repainted);
    textures.repainted.clear();
    const auto drawScene = [this](bool asDraft) {
        clearScreen(SCENE_BACKGROUND);
        if (CUnitSphereBatch* batch = UnitSphereBatchOf(sceneManager)) {
            batch->setDraft(asDraft);
        }
        sceneManager->drawAll();
        collectLinkLines(asDraft);
        if (asDraft) {
            weighLinkLines();
            ThinLinkLines(linkLines, DRAFT_LINE_COST);
        }
        DrawLinkLines(linkLines, driver);
        repaints.clear();
        draftShown = asDraft;
        if (!asDraft) {
            sceneDraft.fullSceneDrawn();
        }
    };
    if (options.keepStillScene) {
        SceneDrawing drawing{
            [&] { drawScene(draft); }, [this, screen] { return touchUpScene(screen); }, {}, {}};
        // Drawn at once after a full scene, as the first frames draw it, rather than through a draft.
        if (sceneDraft.slow() && draftShown && UnitSphereBatchOf(sceneManager) != nullptr) {
            drawing.share = [this](bool first) { return drawSceneShare(first); };
            drawing.draft = [&] { drawScene(true); };
        }
        sceneImage.draw(sceneKey, drawing);
    } else {
        drawScene(draft);
    }

    frame.cameraPosition = rig.camera->getAbsolutePosition();
    frame.cameraDistance = measureDistance(orbit, frame.cameraPosition);

    gui->startGUI();
    ImGui::PushFont(panelFont);
    const ImVec2 mouse = ImGui::GetMousePos();
    const int mouseX = static_cast<int>(mouse.x);
    const int mouseY = static_cast<int>(mouse.y);
    frame.mouseMoved = mouseX != frame.prevMouseX || mouseY != frame.prevMouseY;

    DrawWelcomeWindow(welcomePanel);
    DrawUnitDataWindow(unitDataPanel, pointer.CurrentUnit);
    DrawMultiUnitWindow(multiUnitPanel, selection);
    const RequestTargets targets = requestTargets();
    applyPanelRequests(DrawSummaryWindow(summaryFeed, selection, multiUnitPanel, frame.screen.screenWidth),
                       targets);
    applyPanelRequests(DrawSearchWindow(searchPanel, organisation->tree), targets);
    applyPanelRequests(DrawFilterWindow(filterPanel, selection, organisation->tree), targets);
    DrawKeysWindow(keysPanel);
    carryOut(DrawActionButtons(frame.screen, actionStatus));

    writeCameraPosition(std::cout, rig.camera->getAbsolutePosition());

    const PointerInput input = readPointerInput();
    SceneMouse scene = sceneMouse();
    applyPickRequests(handleSceneMouse(scene, input), targets);
    handleKeys();
    continueReport();
    frame.cameraPosition = updateSceneEveryFrame(scene, input);
    toggleLabelsOnKey(unitNames);
    drawUnitNames(input);

    frame.prevMouseX = mouseX;
    frame.prevMouseY = mouseY;

    ImGui::PopFont();
    gui->drawAll();
    if (pictureRequested) {
        takePicture();
    }
    driver->endScene();
    RendererFrameEnded();
    updateCaption();
}

bool Application::touchUpScene(core::dimension2du screen) {
    CUnitSphereBatch* batch = UnitSphereBatchOf(sceneManager);
    if (batch == nullptr) {
        repaints.clear();
        return true;
    }
    const std::vector<scene::ISceneNode*>& share = repaints.takeShare(REPAINTS_PER_FRAME);
    // The camera still holds the matrices of the last drawn scene, which saw what the kept picture shows.
    const core::matrix4 viewProjection = rig.camera->getProjectionMatrix() * rig.camera->getViewMatrix();
    repaints.cover(ScreenAreaOf(share, viewProjection, screen));
    // The scene draws the grid over the spheres, without multisampling, so it covers whole pixels where a
    // sphere's edge only reaches into them, and then the lines. Drawn again alone, a sphere would show in
    // the samples the grid covered: the grid is drawn again where the spheres were, and the lines over it,
    // once all the spheres are drawn. Until then the grid waits, as drawn alone it would cover the lines.
    const u64 lines = std::max<u64>(linkLines.Vertices.size() / 2, 1);
    const auto rows = static_cast<int>(std::max<u64>(screen.Height * LINES_FINISHED_PER_FRAME / lines, 1));
    const std::optional<core::recti> band = repaints.takeBand(rows);
    const bool oneGo = band && !share.empty() && repaints.finished();
    // Drawn without the scene manager, which would visit every unit's sphere to draw a few.
    prepareScenePart(rig, sceneManager);
    if (!share.empty() && !oneGo) {
        batch->drawOnly(share);
    }
    if (band) {
        sceneImage.drawWithin(*band, [&](const core::recti& grown) {
            if (oneGo) {
                batch->drawOnly(share);
            }
            if (grid != nullptr && grid->isVisible()) {
                grid->render();
            }
            DrawLinkLinesWithin(linkLines, driver, viewProjection, static_cast<float>(screen.Width),
                                static_cast<float>(screen.Height), grown, bandLines);
        });
    }
    return oneGo || repaints.finished();
}

bool Application::drawSceneShare(bool first) {
    CUnitSphereBatch* batch = UnitSphereBatchOf(sceneManager);
    if (first) {
        clearScreen(SCENE_BACKGROUND);
        batch->setDraft(false);
        batch->setHeld(true);
        const bool gridShown = grid != nullptr && grid->isVisible();
        if (gridShown) {
            grid->setVisible(false);
        }
        sceneManager->drawAll();
        if (gridShown) {
            grid->setVisible(true);
        }
        batch->setHeld(false);
        repaints.clear();
        sceneShare = {};
        return false;
    }
    prepareScenePart(rig, sceneManager);
    u32 budget = PRIMITIVES_PER_SHARE;
    if (!sceneShare.spheresDrawn) {
        if (!batch->drawShare(budget)) {
            return false;
        }
        sceneShare.spheresDrawn = true;
        if (grid != nullptr && grid->isVisible()) {
            grid->render();
        }
        collectLinkLines(false);
        weighLinkLines();
    }
    sceneShare.nextLine = DrawLinkLineShare(linkLines, driver, sceneShare.nextLine, budget);
    return sceneShare.nextLine == linkLines.Vertices.size() / 2;
}

void Application::collectLinkLines(bool draft) {
    Node* root = organisation->tree.root;
    if (root == nullptr) {
        return;
    }
    // The lines run between the spheres, so while no unit sphere moved, came or went, the lines of a whole
    // scene stand; a draft leaves lines out by what the camera sees.
    if (!draft && linkLinesPlacements == UnitSpherePlacements() &&
        UnitSphereBatchOf(sceneManager) != nullptr) {
        linkLines.CostBefore.clear();
        return;
    }
    CollectUnitLinks(root, linkLines, draft);
    linkLinesPlacements = draft ? std::nullopt : std::optional(UnitSpherePlacements());
}

void Application::weighLinkLines() {
    const core::dimension2du screen = driver->getScreenSize();
    WeighLinkLines(linkLines, rig.camera->getProjectionMatrix() * rig.camera->getViewMatrix(),
                   static_cast<float>(screen.Width), static_cast<float>(screen.Height));
}

PointerInput Application::readPointerInput() const {
    const ImGuiIO& io = ImGui::GetIO();
    PointerInput input;
    input.mouseX = static_cast<int>(io.MousePos.x);
    input.mouseY = static_cast<int>(io.MousePos.y);
    input.leftDown = ImGui::IsMouseDown(0);
    input.leftClicked = ImGui::IsMouseClicked(0);
    input.leftReleased = ImGui::IsMouseReleased(0);
    input.leftDragging = ImGui::IsMouseDragging(0);
    input.rightDown = ImGui::IsMouseDown(1);
    input.wheel = io.MouseWheel;
    input.ctrl = receiver->isCtrlDown();
    // Where the frame's click happened, which the device's cursor may have left since.
    input.cursor = core::position2di(receiver->mouseX, receiver->mouseY);
    input.wantCaptureMouse = io.WantCaptureMouse;
    input.mouseMoved = frame.mouseMoved;
    return input;
}

RequestTargets Application::requestTargets() {
    RequestTargets targets;
    targets.textures = &textures;
    targets.camera = &orbit;
    targets.pointer = &pointer;
    targets.unitData = &unitDataPanel;
    targets.filter = &filterPanel;
    return targets;
}

void Application::drawUnitNames(const PointerInput& input) {
    if (!input.wantCaptureMouse && pointer.hovering) {
        DrawHoverCard(pointer.hoverUnit);
    }
    if (!unitNames.labelsShown) {
        return;
    }
    // The camera still holds the matrices the spheres were drawn with; it moves only at the end of the frame.
    const LabelView view = cameraLabelView(*rig.camera, frame.screen.screenWidth, frame.screen.screenHeight);
    DrawUnitLabels(unitLabelCache.labels(organisation->tree, selection, view, guiWindowBoxes(),
                                         labelScreen(frame.screen.screenWidth, frame.screen.screenHeight)),
                   labelPictures.get());
}

SceneMouse Application::sceneMouse() {
    SceneMouse scene;
    scene.smgr = sceneManager;
    scene.driver = driver;
    scene.cameraNode = rig.camera;
    scene.tree = &organisation->tree;
    scene.selection = &selection;
    scene.textures = &textures;
    scene.camera = &orbit;
    scene.pointer = &pointer;
    scene.filterOpen = filterPanel.open;
    scene.targetMarker = &targetMarker;
    scene.now = ImGui::GetTime();
    return scene;
}

void Application::carryOut(ActionButton button) {
    switch (button) {
    case ActionButton::Search:
        searchPanel.refreshUnitNames(organisation->tree);
        searchPanel.open = !searchPanel.open;
        break;
    case ActionButton::Filter:
        filterPanel.open = !filterPanel.open;
        break;
    case ActionButton::ExportReports:
        if (!reportExport) {
            reportExport = std::make_unique<ReportExport>(selection);
        }
        break;
    case ActionButton::ReturnCamera:
        ReturnCamera(orbit, organisation->tree);
        break;
    case ActionButton::None:
        break;
    }
}

void Application::continueReport() {
    if (!reportExport) {
        return;
    }
    reportExport->writeUntil(std::chrono::steady_clock::now() + REPORT_FRAME_BUDGET);
    actionStatus.shownUntil = ImGui::GetTime() + STATUS_SECONDS;
    if (!reportExport->finished()) {
        actionStatus.text = reportExport->progressText();
        actionStatus.failed = false;
        return;
    }
    const ReportResult& result = reportExport->result();
    actionStatus.text = reportStatusText(result);
    actionStatus.failed = !result.written;
    if (!result.written) {
        std::fprintf(stderr, "%s\n", actionStatus.text.c_str());
    }
    reportExport.reset();
}

void Application::handleKeys() {
    KeyTargets targets;
    targets.tree = &organisation->tree;
    targets.camera = &orbit;
    targets.selection = &selection;
    targets.textures = &textures;
    targets.currentUnit = &pointer.CurrentUnit;
    targets.search = &searchPanel;
    targets.windows = {&welcomePanel.open, &unitDataPanel.open, &multiUnitPanel.open,
                       &searchPanel.open,  &filterPanel.open,   &keysPanel.open};

    KeyContext context;
    context.tree = &organisation->tree;
    context.currentUnit = pointer.CurrentUnit;
    context.openWindows = openWindowsBackToFront(targets.windows);
    const KeyCommands commands = decideKeyCommands(readKeyInput(), context);
    applyKeyCommands(commands, targets);
    if (commands.exportReports) {
        carryOut(ActionButton::ExportReports);
    }
    pictureRequested = commands.savePicture;
}

void Application::takePicture() {
    pictureRequested = false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const PictureResult result = savePicture(*driver, readBackBuffer(*driver), ".", local);
    actionStatus.text = pictureStatusText(result);
    actionStatus.failed = !result.saved;
    actionStatus.shownUntil = ImGui::GetTime() + STATUS_SECONDS;
    if (!result.saved) {
        std::fprintf(stderr, "%s\n", actionStatus.text.c_str());
    }
}

void Application::updateCaption() {
    const int fps = driver->getFPS();
    if (fps == frame.lastFps) {
        return;
    }
    device->setWindowCaption(frameRateCaption(driver->getName(), fps, openedCaptionName).c_str());
    frame.lastFps = fps;
}

void Application::shutDown() {
    reportExport.reset();
    sceneImage.release();
    labelPictures.reset();
    gui->shutdown();
    gui->drop();
    gui = nullptr;
    device->drop();
    device = nullptr;
    organisation.reset();
    receiver.reset();
}
