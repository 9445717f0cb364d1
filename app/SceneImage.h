#pragma once

// Frames that would draw the same scene again (the camera at rest, no sphere repainted) show a kept
// picture of it instead, so windows, names and the pointer stay quick over a large organisation.

#include <dimension2d.h>
#include <matrix4.h>
#include <rect.h>
#include <vector3d.h>

#include <functional>
#include <optional>
#include <vector>

namespace irr::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace irr::scene

// What the picture of the scene can change with from frame to frame: where the camera stands and looks,
// its lens, the size of the screen and the spheres' colours, counted by their repaints. The units, their
// places and the lines between them stay as they were laid out.
struct SceneKey {
    irr::core::vector3df cameraPosition;
    irr::core::vector3df cameraTarget;
    irr::core::vector3df cameraUp;
    irr::core::matrix4 projection;
    irr::core::dimension2du screen;
    unsigned long repaints = 0;

    // The same camera on the same screen, whatever the colours.
    bool sameView(const SceneKey& other) const;
    bool operator==(const SceneKey& other) const;
};

// The camera as the frame loop placed it for this frame.
SceneKey sceneKeyOf(const irr::scene::ICameraSceneNode& camera, irr::core::dimension2du screen,
                    unsigned long repaints);

enum class SceneStep {
    Draw,
    // Draw, and keep the picture for the frames after it.
    DrawAndKeep,
    // Draw the spheres repainted since the picture was kept over it, and keep the result once all are drawn.
    TouchUp,
    ShowKept,
    // Draw the next share of a scene too slow to draw in one frame, and keep the picture once all is drawn;
    // meanwhile the screen shows the last picture drawn, of the same view.
    DrawShare,
    // Draw the draft of such a scene, for the screen to show while the shares are drawn.
    DrawDraft,
};

// A moving camera draws every frame and keeps nothing. Once a frame sees what the last drawn one saw, its
// picture is kept and shown while nothing changes; a repaint alone touches up the kept picture.
SceneStep sceneStepFor(const SceneKey& key, const std::optional<SceneKey>& kept,
                       const std::optional<SceneKey>& lastDrawn);

// For a scene drawn in shares: a frame that would draw the picture and keep it draws a share instead while
// shares of the same view are under way (`building`, from the key of their first frame), or starts them when
// the picture last drawn into (`shown`) is of the same view, so that it stays on screen until the new one is
// finished; otherwise it draws the draft into the picture, which the shares then start from.
SceneStep sharedStepFor(SceneStep step, const SceneKey& key, const std::optional<SceneKey>& building,
                        const std::optional<SceneKey>& shown);

// A scene that took longer than this to draw in full, in milliseconds, is drawn as a draft while the camera
// moves (far spheres as points, without their lines), so turning and zooming stay quick over a large
// organisation; the full scene comes back once the camera rests.
constexpr unsigned DRAFT_AFTER_MS = 100;

// Decides frame by frame whether the scene is drawn as a draft, from how long the last two frames that drew
// the full scene took, start to start (two, so that one slow frame of other work starts no drafts), and
// whether the camera moved since the frame before.
class SceneDraft {
  public:
    explicit SceneDraft(unsigned draftAfterMs = DRAFT_AFTER_MS);
    // Whether the last two frames that drew the full scene each took longer than allowed. A scene drawn in
    // shares is not timed, so a scene found slow stays slow.
    bool slow() const;
    // At the start of a frame, with the time in milliseconds and the frame's key: whether it draws a draft.
    bool startFrame(unsigned nowMs, const SceneKey& key);
    // The frame that started last draws the full scene; it is timed up to the start of the next one.
    void fullSceneDrawn();

  private:
    unsigned draftAfterMs;
    std::optional<SceneKey> lastKey;
    unsigned frameStartMs = 0;
    bool frameDrawsFullScene = false;
    // The one before last and the last.
    std::optional<unsigned> fullSceneMs[2];
};

// The spheres repainted over a kept picture, drawn again a frame's share at a time so that no frame takes
// long, then finished off with what the scene draws over the spheres, where they lie, a band of the screen a
// frame.
class SceneRepaints {
  public:
    // Spheres recoloured since the frame before; one listed twice is drawn twice.
    void add(const std::vector<irr::scene::ISceneNode*>& spheres);
    // The whole scene was drawn: nothing is left to draw again.
    void clear();
    // This frame's share, taken off those waiting, at most `perFrame`; empty when none wait.
    const std::vector<irr::scene::ISceneNode*>& takeShare(size_t perFrame);
    // The part of the screen, in pixels from the top left, that this frame's share covers.
    void cover(const irr::core::recti& area);
    // Once a share is taken: the band of the screen that this frame finishes off, from the top of what the
    // shares covered down `rows` and on to a tile's edge; none when spheres still wait, when this frame drew
    // the last of several shares (the first band comes in a frame of its own) or when nothing is left.
    std::optional<irr::core::recti> takeBand(int rows);
    // Whether the touch-up is finished: nothing waits and nothing covered is left to finish off. Finished,
    // the next spheres start a touch-up afresh; this frame's share stays as it is.
    bool finished();

  private:
    std::vector<irr::scene::ISceneNode*> waiting;
    std::vector<irr::scene::ISceneNode*> share;
    std::optional<irr::core::recti> covered;
    unsigned shares = 0;
};

// How a frame draws the scene.
struct SceneDrawing {
    // Clears and draws the whole scene.
    std::function<void()> whole;
    // Draws what changed over the kept picture; true once all of it is drawn.
    std::function<bool()> touchUp;
    // For a scene too slow to draw in one frame, or empty: clears and starts drawing the whole scene when
    // given true, else goes on where the last share ended; true once all of it is drawn.
    std::function<bool(bool first)> share;
    // With `share`: clears and draws the draft of the scene.
    std::function<void()> draft;
};

// The kept picture, held by OpenGL in a framebuffer of the screen's size with as many samples a pixel as
// the screen, and with its depths: a sphere repainted over it, drawn again just as before in its new colour,
// passes the depth test exactly where it shows. Needs the current OpenGL context in every call.
class SceneImage {
  public:
    SceneImage() = default;
    SceneImage(const SceneImage&) = delete;
    SceneImage& operator=(const SceneImage&) = delete;

    // Shows the kept picture when it is the key's scene. A moving camera draws the whole scene onto the
    // screen. Otherwise the picture is drawn into and shown: for a view already kept with spheres repainted
    // since, by the touch-up; for a scene drawn in shares, the draft, then a share a frame, the draft
    // staying on screen until the last; else whole. The picture is kept once it is complete. When no
    // framebuffer can be made, the whole scene is drawn onto the screen every frame from then on.
    void draw(const SceneKey& key, const SceneDrawing& drawing);
    // Runs `draw`, while touchUp draws, with OpenGL drawing nothing outside this area of the screen, in
    // pixels from the top left, grown to whole tiles of the software renderer, which come out as the full
    // scene would; `draw` is given the grown area.
    void drawWithin(const irr::core::recti& area,
                    const std::function<void(const irr::core::recti& grown)>& draw) const;
    // Drops the picture while the context still exists.
    void release();

  private:
    bool prepare(irr::core::dimension2du screen);
    // Averages the samples of each pixel of the picture into the texture.
    void resolve() const;
    void show() const;

    // The picture as drawn, multisampled, with its depths; and averaged, as shown.
    unsigned int framebuffer = 0;
    unsigned int colourBuffer = 0;
    unsigned int depthBuffer = 0;
    unsigned int resolvedFramebuffer = 0;
    unsigned int texture = 0;
    irr::core::dimension2du textureSize;
    // The picture is drawn with its top row first, as the screen is, so that it comes out the same to the
    // pixel; upside down to OpenGL, which counts rows from the bottom.
    bool topRowFirst = false;
    std::optional<SceneKey> kept;
    std::optional<SceneKey> lastDrawn;
    // The scene of the picture as last averaged into the texture, and of the shares under way.
    std::optional<SceneKey> shown;
    std::optional<SceneKey> building;
    bool broken = false;
};
