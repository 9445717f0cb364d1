#pragma once

#include "model/Node.h"

namespace irr::video {
class IVideoDriver;
}

// Draws, for every descendant of `unit`, the line from its sphere's centre to its parent's sphere's centre,
// and records the end points in the descendant. Units without a sphere, without a parent or whose parent
// has no sphere get no line; their descendants still get theirs. Uses the absolute positions of the
// frame's drawAll, so it runs right after it.
void DrawUnitLinks(Node* unit, irr::video::IVideoDriver* driver);
