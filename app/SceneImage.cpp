#include "app/SceneImage.h"

#include <GL/gl.h>
#include <ICameraSceneNode.h>

#include <algorithm>

using namespace irr;

namespace {

// Makes texture unit 0 active with `texture` bound for the length of `use`, then brings back the unit and
// the binding Irrlicht expects.
template <typename Use> void withTexture(GLuint texture, const Use& use) {
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    use();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

void clearErrors() {
    // OpenGL keeps at most one error per kind.
    for (int kind = 0; kind < 8 && glGetError() != GL_NO_ERROR; ++kind) {
    }
}

// A software renderer draws the screen in tiles of this many pixels square, and a tile the scissor cuts
// through comes out a shade different where lines and spheres meet; whole tiles come out as the full scene.
constexpr int TILE = 64;

// The area grown to whole tiles of the window, counted from its top left as the renderer lays them out.
core::recti tileAligned(const core::recti& area, core::dimension2du screen) {
    const int width = static_cast<int>(screen.Width);
    const int height = static_cast<int>(screen.Height);
    const int left = area.UpperLeftCorner.X / TILE * TILE;
    const int right = std::min(width, (area.LowerRightCorner.X + TILE - 1) / TILE * TILE);
    const int top = area.UpperLeftCorner.Y / TILE * TILE;
    const int bottom = std::min(height, (area.LowerRightCorner.Y + TILE - 1) / TILE * TILE);
    return core::recti(left, top, right, bottom);
}

} // namespace

bool worthTouchingUp(const core::recti& area, core::dimension2du screen) {
    return static_cast<u64>(area.getArea()) * 2 <= static_cast<u64>(screen.Width) * screen.Height;
}

bool SceneKey::sameView(const SceneKey& other) const {
    return cameraPosition == other.cameraPosition && cameraTarget == other.cameraTarget &&
           cameraUp == other.cameraUp && projection == other.projection && screen == other.screen;
}

bool SceneKey::operator==(const SceneKey& other) const {
    return sameView(other) && repaints == other.repaints;
}

SceneKey sceneKeyOf(const scene::ICameraSceneNode& camera, core::dimension2du screen,
                    unsigned long repaints) {
    SceneKey key;
    key.cameraPosition = camera.getPosition();
    key.cameraTarget = camera.getTarget();
    key.cameraUp = camera.getUpVector();
    key.projection = camera.getProjectionMatrix();
    key.screen = screen;
    key.repaints = repaints;
    return key;
}

SceneStep sceneStepFor(const SceneKey& key, const std::optional<SceneKey>& kept,
                       const std::optional<SceneKey>& lastDrawn) {
    if (kept && *kept == key) {
        return SceneStep::ShowKept;
    }
    if (kept && kept->sameView(key)) {
        return SceneStep::TouchUp;
    }
    if (lastDrawn && lastDrawn->sameView(key)) {
        return SceneStep::DrawAndKeep;
    }
    return SceneStep::Draw;
}

bool SceneDraft::startFrame(unsigned nowMs, const SceneKey& key) {
    if (frameDrawsFullScene) {
        fullSceneMs[0] = fullSceneMs[1];
        fullSceneMs[1] = nowMs - frameStartMs;
    }
    frameStartMs = nowMs;
    frameDrawsFullScene = false;
    const bool moved = lastKey && !lastKey->sameView(key);
    lastKey = key;
    return moved && fullSceneMs[0] && std::min(*fullSceneMs[0], *fullSceneMs[1]) > DRAFT_AFTER_MS;
}

void SceneDraft::fullSceneDrawn() {
    frameDrawsFullScene = true;
}

void SceneImage::draw(const SceneKey& key, const std::function<void(const core::recti* area)>& drawScene,
                      const std::function<core::recti()>& repaintedArea) {
    const SceneStep step = broken ? SceneStep::Draw : sceneStepFor(key, kept, lastDrawn);
    if (step == SceneStep::ShowKept) {
        show();
        return;
    }
    std::optional<core::recti> tiles;
    if (step == SceneStep::TouchUp) {
        const core::recti area = repaintedArea();
        if (area.getArea() == 0) {
            // Nothing repainted is on the screen: the picture stays as it is.
            show();
            lastDrawn = key;
            kept = key;
            return;
        }
        tiles = tileAligned(area, key.screen);
    }
    if (tiles && worthTouchingUp(*tiles, key.screen)) {
        show();
        // OpenGL counts rows from the bottom.
        glEnable(GL_SCISSOR_TEST);
        glScissor(tiles->UpperLeftCorner.X, static_cast<GLint>(key.screen.Height) - tiles->LowerRightCorner.Y,
                  tiles->getWidth(), tiles->getHeight());
        drawScene(&*tiles);
        glDisable(GL_SCISSOR_TEST);
    } else {
        drawScene(nullptr);
    }
    lastDrawn = key;
    kept.reset();
    if ((step == SceneStep::DrawAndKeep || step == SceneStep::TouchUp) && keep(key.screen)) {
        kept = key;
    }
}

void SceneImage::release() {
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        texture = 0;
        textureSize = {};
    }
    kept.reset();
}

bool SceneImage::keep(core::dimension2du screen) {
    clearErrors();
    if (texture == 0) {
        glGenTextures(1, &texture);
    }
    withTexture(texture, [&] {
        if (textureSize != screen) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, static_cast<GLsizei>(screen.Width),
                         static_cast<GLsizei>(screen.Height), 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            textureSize = screen;
        }
        // Reading the multisampled back buffer resolves it: the picture is the one the screen would show.
        glReadBuffer(GL_BACK);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(screen.Width),
                            static_cast<GLsizei>(screen.Height));
    });
    broken = glGetError() != GL_NO_ERROR;
    return !broken;
}

void SceneImage::show() const {
    // Everything changed here goes back as Irrlicht left it, so its record of the OpenGL state stays true.
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint textureUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
    for (GLint unit = 1; unit < textureUnits; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_2D);
    }
    withTexture(texture, [&] {
        for (const GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST,
                                        GL_FOG, GL_CULL_FACE, GL_SCISSOR_TEST, GL_COLOR_MATERIAL}) {
            glDisable(capability);
        }
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(0, 0, static_cast<GLsizei>(textureSize.Width), static_cast<GLsizei>(textureSize.Height));
        for (const GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPushMatrix();
            glLoadIdentity();
        }
        // With the identity matrices the viewport spans -1 to 1; each texel lands on its own pixel.
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        for (const GLenum matrix : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
            glMatrixMode(matrix);
            glPopMatrix();
        }
    });
    glPopAttrib();
    glActiveTexture(static_cast<GLenum>(activeUnit));
}
