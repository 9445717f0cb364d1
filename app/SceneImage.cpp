/*
 * Draws the scene into an offscreen multisampled framebuffer and puts it on screen as a textured
 * quad for as long as the view holds. SceneImage::draw compares the frame's key with those of the
 * pictures it has, lets sceneStepFor and sharedStepFor choose a step, runs the matching callback
 * of SceneDrawing, then averages the samples and shows the result. SceneDraft and SceneRepaints
 * make no OpenGL calls: one times full frames, the other queues repainted spheres and the screen
 * area they cover.
 */
#include "app/SceneImage.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <ICameraSceneNode.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// Makes texture unit 0 active with `texture` bound for the length of `use`, then brings back the unit and
// the binding Irrlicht expects.
template <typename Use> void withTexture(GLuint texture, const Use& use) {
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    // A binding belongs to its texture unit, so unit 0 has to be active both when its binding is
    // read and when it is put back. The caller's unit is therefore restored last.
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
    // In a 1000 by 700 window, an area from (70, 100) to (130, 690) grows to (64, 64) to (192,
    // 700): the right edge is 193 / 64 * 64 = 192, and the bottom would be 704 but stops at the
    // window's height.
    const int width = static_cast<int>(screen.Width);
    const int height = static_cast<int>(screen.Height);
    const int left = area.UpperLeftCorner.X / TILE * TILE;
    const int right = std::min(width, (area.LowerRightCorner.X + TILE - 1) / TILE * TILE);
    const int top = area.UpperLeftCorner.Y / TILE * TILE;
    const int bottom = std::min(height, (area.LowerRightCorner.Y + TILE - 1) / TILE * TILE);
    return core::recti(left, top, right, bottom);
}

// glClipControl is core from OpenGL 4.5 on. An earlier context may still offer it as an extension,
// and those names are read one by one.
bool supportsClipControl() {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 4 || (major == 4 && minor >= 5)) {
        return true;
    }
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr && std::strcmp(name, "GL_ARB_clip_control") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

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
    // getPosition is relative to the camera's parent node, so the key notices the camera's own
    // moves but not those of a parent.
    key.cameraPosition = camera.getPosition();
    key.cameraTarget = camera.getTarget();
    key.cameraUp = camera.getUpVector();
    key.projection = camera.getProjectionMatrix();
    key.screen = screen;
    key.repaints = repaints;
    return key;
}

// The tests run from the cheapest step to the dearest. When a camera stops, its first frame at the
// new place gives Draw, the second finds the same view in lastDrawn and gives DrawAndKeep, and the
// third gives ShowKept. If repaints then goes from 5 to 6, the view still matches and the step is
// TouchUp.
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

// Only DrawAndKeep is split up. After a moving frame draw has emptied `shown`, so the first
// DrawAndKeep becomes DrawDraft; that fills `shown`, the next frame becomes DrawShare and sets
// `building`, and shares follow until one reports the scene complete.
SceneStep sharedStepFor(SceneStep step, const SceneKey& key, const std::optional<SceneKey>& building,
                        const std::optional<SceneKey>& shown) {
    if (step != SceneStep::DrawAndKeep) {
        return step;
    }
    if ((building && building->sameView(key)) || (!building && shown && shown->sameView(key))) {
        return SceneStep::DrawShare;
    }
    return SceneStep::DrawDraft;
}

SceneDraft::SceneDraft(unsigned draftAfterMs) : draftAfterMs(draftAfterMs) {}

bool SceneDraft::slow() const {
    // Times move from slot 1 to slot 0, so a filled slot 0 means both are filled. The smaller one
    // decides: with a limit of 100, times of 250 and 40 are not slow, while 250 and 180 are.
    return fullSceneMs[0] && std::min(*fullSceneMs[0], *fullSceneMs[1]) > draftAfterMs;
}

bool SceneDraft::startFrame(unsigned nowMs, const SceneKey& key) {
    // The length of a full frame is known only when the next one starts, so the previous frame is
    // timed here, before frameStartMs is overwritten. The unsigned subtraction stays right when
    // the millisecond counter wraps around.
    if (frameDrawsFullScene) {
        fullSceneMs[0] = fullSceneMs[1];
        fullSceneMs[1] = nowMs - frameStartMs;
    }
    frameStartMs = nowMs;
    frameDrawsFullScene = false;
    // The first frame has nothing to compare with and counts as not moved.
    const bool moved = lastKey && !lastKey->sameView(key);
    lastKey = key;
    return moved && slow();
}

void SceneDraft::fullSceneDrawn() {
    frameDrawsFullScene = true;
}

void SceneRepaints::add(const std::vector<scene::ISceneNode*>& spheres) {
    waiting.insert(waiting.end(), spheres.begin(), spheres.end());
}

void SceneRepaints::clear() {
    waiting.clear();
    // This also empties the vector behind the reference that takeShare returned.
    share.clear();
    covered.reset();
    shares = 0;
}

const std::vector<scene::ISceneNode*>& SceneRepaints::takeShare(size_t perFrame) {
    // Shares come off the end, so the spheres left need no shifting: 25 waiting with 10 a frame go
    // as 10, 10 and 5. The returned reference is to a member that the next takeShare or clear
    // overwrites. A perFrame of 0 would leave the queue waiting forever.
    const size_t count = std::min(waiting.size(), perFrame);
    share.assign(waiting.end() - static_cast<std::ptrdiff_t>(count), waiting.end());
    waiting.resize(waiting.size() - count);
    if (!share.empty()) {
        ++shares;
    }
    return share;
}

void SceneRepaints::cover(const core::recti& area) {
    // An empty rectangle would still stretch the covered area to its corners.
    if (area.getArea() == 0) {
        return;
    }
    if (covered) {
        // Adding both corners makes one bounding box, so the gap between two distant shares is
        // finished off as well.
        covered->addInternalPoint(area.UpperLeftCorner);
        covered->addInternalPoint(area.LowerRightCorner);
    } else {
        covered = area;
    }
}

std::optional<core::recti> SceneRepaints::takeBand(int rows) {
    // takeShare refills `share` on each call, with nothing when none wait, so a filled one means
    // spheres were drawn this frame. That is why takeShare has to come first.
    if (!waiting.empty() || !covered || (shares > 1 && !share.empty())) {
        return std::nullopt;
    }
    // With rows 100 to 400 covered and `rows` at 100, the bands are 100 to 256, 256 to 384 and 384
    // to 400: the first ends at 263 / 64 * 64 = 256, and the last is cut at the covered edge.
    core::recti band = *covered;
    // Ends on a tile's edge, so that bands drawn within whole tiles do not overlap.
    const int end = (band.UpperLeftCorner.Y + rows + TILE - 1) / TILE * TILE;
    band.LowerRightCorner.Y = std::min(band.LowerRightCorner.Y, end);
    covered->UpperLeftCorner.Y = band.LowerRightCorner.Y;
    if (covered->getHeight() <= 0) {
        covered.reset();
    }
    return band;
}

bool SceneRepaints::finished() {
    if (!waiting.empty() || covered) {
        return false;
    }
    // Without this, the only share of the next touch-up would count as a later one, and its band
    // would wait a frame for no need.
    shares = 0;
    return true;
}

void SceneImage::draw(const SceneKey& key, const SceneDrawing& drawing) {
    // Shares begun for another view cannot be continued, since the framebuffer holds part of that
    // view.
    if (building && !building->sameView(key)) {
        building.reset();
    }
    SceneStep step = broken ? SceneStep::Draw : sceneStepFor(key, kept, lastDrawn);
    if (drawing.share) {
        step = sharedStepFor(step, key, building, shown);
    }
    if (step == SceneStep::ShowKept) {
        show();
        return;
    }
    lastDrawn = key;
    // A moving camera draws straight onto the screen.
    if (step == SceneStep::Draw || !prepare(key.screen)) {
        // This frame goes to the screen and not into the framebuffer. With the keys gone, a camera
        // that comes to rest starts over, even at a view that was kept before.
        kept.reset();
        shown.reset();
        building.reset();
        drawing.whole();
        return;
    }
    // TouchUp and DrawShare draw over what the framebuffer already holds. Their keys match in
    // screen size too, so prepare has returned early and left that picture intact.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (topRowFirst) {
        glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    bool complete = true;
    if (step == SceneStep::TouchUp) {
        complete = drawing.touchUp();
    } else if (step == SceneStep::DrawShare) {
        // `building` is still empty on the first share, which tells the callback to clear and
        // start; it is set only afterwards.
        complete = drawing.share(!building);
        if (!building) {
            building = key;
        }
    } else if (step == SceneStep::DrawDraft) {
        drawing.draft();
        // A draft is not kept, but it does become `shown` below, which lets the next frame begin
        // the shares.
        complete = false;
    } else {
        drawing.whole();
    }
    if (topRowFirst) {
        // The screen is drawn with OpenGL's default origin, so the setting must not outlast the
        // offscreen drawing.
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    // Until the last share the screen keeps the picture from before the shares.
    if (step != SceneStep::DrawShare || complete) {
        resolve();
        shown = key;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    show();
    // Until the touch-up is complete the picture stays the kept view's, with repaints still to draw. Shares
    // keep the key of their first frame: spheres repainted since are touched up over their picture.
    if (complete) {
        // If shares start at repaints 5 and end at 7, the picture is kept as 5, and the next
        // frame's 7 leads to a touch-up.
        kept = step == SceneStep::DrawShare ? *building : key;
        building.reset();
    }
}

void SceneImage::drawWithin(const core::recti& area,
                            const std::function<void(const core::recti& grown)>& draw) const {
    const core::recti tiles = tileAligned(area, textureSize);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom of the picture, which holds the top row first when it can.
    const GLint row = topRowFirst ? tiles.UpperLeftCorner.Y
                                  : static_cast<GLint>(textureSize.Height) - tiles.LowerRightCorner.Y;
    // glScissor wants the box's first row in OpenGL's count. For tiles from row 64 to 192 of a
    // picture 700 high, that is 64 with the top row first, otherwise 700 - 192 = 508.
    glScissor(tiles.UpperLeftCorner.X, row, tiles.getWidth(), tiles.getHeight());
    draw(tiles);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissored) {
        glDisable(GL_SCISSOR_TEST);
    }
}

void SceneImage::release() {
    // `framebuffer` stands for the whole set of objects, which prepare makes together. Zeroing the
    // names makes a second call harmless. `broken` is left alone, so a failed setup is not tried
    // again.
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colourBuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
        glDeleteFramebuffers(1, &resolvedFramebuffer);
        glDeleteTextures(1, &texture);
        framebuffer = colourBuffer = depthBuffer = resolvedFramebuffer = texture = 0;
        textureSize = {};
    }
    kept.reset();
    shown.reset();
    building.reset();
}

bool SceneImage::prepare(core::dimension2du screen) {
    if (framebuffer != 0 && textureSize == screen) {
        return true;
    }
    release();
    // Errors left by earlier drawing would otherwise be taken for a failure of the setup below and
    // turn the kept picture off for good.
    clearErrors();
    // As many samples as the screen, so that the picture comes out as the scene drawn on the screen would,
    // and 24 bits of depth with a stencil, as screens have.
    GLint samples = 0;
    // GL_SAMPLES describes the framebuffer bound at the time, so it is read while the screen's is
    // still bound.
    glGetIntegerv(GL_SAMPLES, &samples);
    topRowFirst = supportsClipControl();
    const auto width = static_cast<GLsizei>(screen.Width);
    const auto height = static_cast<GLsizei>(screen.Height);
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    // Colour and depth need the same number of samples, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glGenTextures(1, &texture);
    withTexture(texture, [&] {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and without them the texture would count
        // as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    });
    glGenFramebuffers(1, &resolvedFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, resolvedFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ready = ready && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    textureSize = screen;
    // `textureSize` is already set here, and release resets it along with the half-made objects.
    if (!ready || glGetError() != GL_NO_ERROR) {
        release();
        broken = true;
    }
    return !broken;
}

void SceneImage::resolve() const {
    // The copy honours the scissor.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolvedFramebuffer);
    const auto width = static_cast<GLint>(textureSize.Width);
    const auto height = static_cast<GLint>(textureSize.Height);
    // Copying from a multisampled framebuffer to a plain one merges the samples of each pixel.
    // OpenGL allows this only between rectangles of equal size.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void SceneImage::show() const {
    // Everything changed here goes back as Irrlicht left it, so its record of the OpenGL state stays true.
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint textureUnits = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
    // A texture still enabled on a later unit would be blended into the picture.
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
        // The texel replaces the current vertex colour, which would otherwise tint the picture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glViewport(0, 0, static_cast<GLsizei>(textureSize.Width), static_cast<GLsizei>(textureSize.Height));
        // glPushAttrib saves the matrix mode but not the matrices, so each stack is pushed here
        // and popped after the quad.
        for (const GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(matrix);
            glPushMatrix();
            glLoadIdentity();
        }
        // With the identity matrices the viewport spans -1 to 1; each texel lands on its own pixel.
        glBegin(GL_QUADS);
        // With the top row first, texture row 0 is the top of the screen, so the quad's lower edge
        // takes coordinate 1 and its upper edge 0.
        const float bottom = topRowFirst ? 1.0f : 0.0f;
        glTexCoord2f(0.0f, bottom);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, bottom);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f - bottom);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f - bottom);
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
