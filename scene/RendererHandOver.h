#pragma once

namespace irr::video {
class IVideoDriver;
}

// Hands what was drawn so far to the renderer. A software renderer's threads start filling what they were
// given only once it is flushed to them: handed over in parts, one part is filled while this thread works
// out the next, instead of all of it waiting for the end of the frame. On two cores a frame of 100,000
// units came out about a fifth sooner so.
void HandOverToRenderer(irr::video::IVideoDriver* driver);
