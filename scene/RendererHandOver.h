#pragma once

#include <irrTypes.h>

namespace irr::video {
class IVideoDriver;
}

// A software renderer's threads start filling what they were given only once it is flushed to them: handed
// over in parts, one part is filled while this thread works out the next, instead of all of it waiting for
// the end of the frame. On two cores a frame of 100,000 units came out about a fifth sooner so. Each
// hand-over costs the renderer a pass over the screen, so a part is at least this many primitives, and a
// small scene goes over whole at the end of its frame.
constexpr irr::u32 PRIMITIVES_PER_HANDOVER = 10000;

// Counts `primitives` more drawn since the renderer was last handed anything, and hands them over once at
// least PRIMITIVES_PER_HANDOVER wait.
void HandOverToRenderer(irr::video::IVideoDriver* driver, irr::u32 primitives);

// The end of a frame hands everything over: the next frame counts from nothing.
void RendererFrameEnded();
