#include "scene/RendererHandOver.h"

#include <GL/gl.h>
#include <IVideoDriver.h>

void HandOverToRenderer(irr::video::IVideoDriver* driver) {
    if (driver->getDriverType() == irr::video::EDT_OPENGL) {
        glFlush();
    }
}
