#pragma once

// Frames that would draw the same scene again (the camera at rest, no sphere repainted) show a kept
// picture of it instead, so windows, names and the pointer stay quick over a large organisation.

#include <dimension2d.h>
#include <matrix4.h>
#include <rect.h>
#include <vector3d.h>

#include <functional>
#include <optional>

namespace irr::scene {
class ICameraSceneNode;
}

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
    // Draw again only where spheres were repainted, over the kept picture, and keep the result.
    TouchUp,
    ShowKept,
};

// A moving camera draws every frame and keeps nothing. Once a frame sees what the last drawn one saw, its
// picture is kept and shown while nothing changes; a repaint alone touches up the kept picture.
SceneStep sceneStepFor(const SceneKey& key, const std::optional<SceneKey>& kept,
                       const std::optional<SceneKey>& lastDrawn);

// Whether drawing only this area of the screen again, over the kept picture, saves enough to be worth it:
// when it is at most half the screen. Otherwise the whole scene is drawn.
bool worthTouchingUp(const irr::core::recti& area, irr::core::dimension2du screen);

// A scene that took longer than this to draw in full, in milliseconds, is drawn as a draft while the camera
// moves (far spheres as points, without their lines), so turning and zooming stay quick over a large
// organisation; the full scene comes back as soon as the camera rests.
constexpr unsigned DRAFT_AFTER_MS = 100;

// Decides frame by frame whether the scene is drawn as a draft, from how long the last two frames that drew
// the full scene took, start to start (two, so that one slow frame of other work starts no drafts), and
// whether the camera moved since the frame before.
class SceneDraft {
  public:
    // At the start of a frame, with the time in milliseconds and the frame's key: whether it draws a draft.
    bool startFrame(unsigned nowMs, const SceneKey& key);
    // The frame that started last draws the full scene; it is timed up to the start of the next one.
    void fullSceneDrawn();

  private:
    std::optional<SceneKey> lastKey;
    unsigned frameStartMs = 0;
    bool frameDrawsFullScene = false;
    // The one before last and the last.
    std::optional<unsigned> fullSceneMs[2];
};

// The kept picture, held by OpenGL as a texture of the screen's size. Needs the current OpenGL context in
// every call.
class SceneImage {
  public:
    SceneImage() = default;
    SceneImage(const SceneImage&) = delete;
    SceneImage& operator=(const SceneImage&) = delete;

    // Shows the kept picture when it is the key's scene; otherwise runs drawScene, which draws the scene
    // into the back buffer, and keeps the result when sceneStepFor says so. A picture that cannot be taken
    // is not kept, and the scene is drawn every frame from then on.
    // To touch up, drawScene gets the part of the screen, in pixels from the top left, that repaintedArea
    // gives for the spheres repainted since the picture was kept; OpenGL draws nothing outside it, and
    // drawScene may leave out whatever lies wholly outside it. Otherwise it gets none.
    void draw(const SceneKey& key, const std::function<void(const irr::core::recti* area)>& drawScene,
              const std::function<irr::core::recti()>& repaintedArea);
    // Drops the picture while the context still exists.
    void release();

  private:
    bool keep(irr::core::dimension2du screen);
    void show() const;

    unsigned int texture = 0;
    irr::core::dimension2du textureSize;
    std::optional<SceneKey> kept;
    std::optional<SceneKey> lastDrawn;
    bool broken = false;
};
