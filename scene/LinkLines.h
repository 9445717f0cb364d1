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

// A line costs a software renderer about what a small triangle costs, and that again for every this many
// pixels of its length on screen: lines from a root to thousands of units around the camera cost each as
// much as a dozen short ones.
constexpr float LINE_PIXELS_PER_PRIMITIVE = 32.0f;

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
    // Once weighed (WeighLinkLines), what the lines before each one cost to draw, in primitives, and last
    // what they all cost; empty before.
    std::vector<irr::u32> CostBefore;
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

// The length, in pixels, of the part of the line from `from` to `to` that a screen of `width` by `height`
// pixels shows through the camera's projection times its view: what lies outside the screen or behind the
// camera costs a renderer nothing to fill.
float LengthOnScreen(const irr::core::matrix4& viewProjection, float width, float height,
                     const irr::core::vector3df& from, const irr::core::vector3df& to);

// Weighs the buffer's lines as a screen of `width` by `height` pixels shows them through the camera's
// projection times its view: one primitive, and one more for every LINE_PIXELS_PER_PRIMITIVE pixels of its
// length on screen.
void WeighLinkLines(LinkLineBuffer& buffer, const irr::core::matrix4& viewProjection, float width,
                    float height);

// Keeps every k-th of the weighed lines, k the smallest power of two that brings their cost within
// `maxCost`, so that those left still spread over the whole tree; the lines kept are weighed as before.
void ThinLinkLines(LinkLineBuffer& buffer, irr::u32 maxCost);

// Draws the buffer's lines with the world transform at identity, one call per run and per part of
// PRIMITIVES_PER_HANDOVER (as weighed lines cost), each part handed to the renderer.
void DrawLinkLines(const LinkLineBuffer& buffer, irr::video::IVideoDriver* driver);

// Draws the buffer's lines from `firstLine` on, in order, at most `budget` of them, which `budget` is left
// less; returns the line after the last one drawn. Weighed lines spend the budget by their cost instead: the
// share ends, its budget spent, before a line that costs more than is left, and a share draws at least one
// line. Shares drawn one after another draw what DrawLinkLines draws.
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
