/*
 * Adds up primitives across draw calls and flushes OpenGL once enough wait; the end of a frame
 * clears the count.
 */
#include "scene/RendererHandOver.h"

#include <GL/gl.h>
#include <IVideoDriver.h>

namespace {

// One renderer, drawn to by one thread.
irr::u64 primitivesWaiting = 0;

} // namespace

void HandOverToRenderer(irr::video::IVideoDriver* driver, irr::u32 primitives) {
    primitivesWaiting += primitives;
    if (primitivesWaiting < PRIMITIVES_PER_HANDOVER) {
        return;
    }
    // A flush covers everything waiting, so the excess is not carried over: 9,000 and then 4,000
    // leave 0, not 3,000.
    primitivesWaiting = 0;
    if (driver->getDriverType() == irr::video::EDT_OPENGL) {
        glFlush();
    }
}

void RendererFrameEnded() {
    primitivesWaiting = 0;
}
