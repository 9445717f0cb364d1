#pragma once

#include "model/Node.h"

#include <S3DVertex.h>
#include <SMaterial.h>
#include <matrix4.h>
#include <rect.h>
#include <vector3d.h>

#include <utility>
#include <vector>

namespace irr::video {
class IVideoDriver;
}

// The frame's link lines, two corners per line, in the order the tree walk meets them. Lines that follow
// one another with the same material form a run, drawn with one call.
struct LinkLineBuffer {
    struct SRun {
        irr::video::SMaterial Material;
        irr::u32 FirstLine;
        irr::u32 LineCount;
    };
    std::vector<irr::video::S3DVertex> Vertices;
    // 0, 1, 2, ...: the corners in order.
    std::vector<irr::u32> Indices;
    std::vector<SRun> Runs;
};

// The ends of the part of the line from `from` to `to` that lies outside the spheres of `fromRadius` around
// `from` and `toRadius` around `to`, which hide the rest; the whole line when the spheres meet.
std::pair<irr::core::vector3df, irr::core::vector3df> LinkBetweenSurfaces(const irr::core::vector3df& from,
                                                                          float fromRadius,
                                                                          const irr::core::vector3df& to,
                                                                          float toRadius);

// Walks the descendants of `unit` depth first, in `children` order, and fills the buffer with the line from
// each one's sphere centre to its parent's sphere centre, in its `lineColor`, recording the end points in
// the descendant; the buffer holds the part between the two spheres' surfaces. Units without a sphere,
// without a parent or whose parent has no sphere get no line; their descendants still get theirs. Uses the
// absolute positions of the frame's drawAll, so it runs right after it. Reuses the buffer's storage from
// frame to frame. A draft leaves out the lines to units whose spheres the frame drew as points.
void CollectUnitLinks(Node* unit, LinkLineBuffer& buffer, bool draft = false);

// Draws the buffer's lines with the world transform at identity, one call per run.
void DrawLinkLines(const LinkLineBuffer& buffer, irr::video::IVideoDriver* driver);

// Draws the buffer's lines from `firstLine` on, in order, at most `budget` of them, which `budget` is left
// less; returns the line after the last one drawn. Shares drawn one after another draw what DrawLinkLines
// draws.
irr::u32 DrawLinkLineShare(const LinkLineBuffer& buffer, irr::video::IVideoDriver* driver, irr::u32 firstLine,
                           irr::u32& budget);

// Draws those of the buffer's lines that may reach into the area, in window pixels, of a screen of `width`
// by `height` pixels, seen through the camera's projection times its view: a line's ends are projected, and a
// line with an end at or behind the camera plane is drawn. The lines are gathered in `crossing`, whose
// storage is reused. Where only part of the screen is drawn again, the rest of the lines would cost nearly as
// much as drawing them all, for nothing.
void DrawLinkLinesWithin(const LinkLineBuffer& buffer, irr::video::IVideoDriver* driver,
                         const irr::core::matrix4& viewProjection, float width, float height,
                         const irr::core::recti& area, LinkLineBuffer& crossing);

// Both of the above.
void DrawUnitLinks(Node* unit, irr::video::IVideoDriver* driver, LinkLineBuffer& buffer, bool draft = false);
