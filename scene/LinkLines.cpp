#include "scene/LinkLines.h"

#include "scene/CUnitSphereSceneNode.h"
#include "scene/RendererHandOver.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace irr;

namespace {

// Grows the indices 0, 1, 2, ... to one for every corner; they only ever grow, as the storage is reused.
void indexEveryCorner(LinkLineBuffer& buffer) {
    for (auto corner = static_cast<u32>(buffer.Indices.size()); corner < buffer.Vertices.size(); ++corner) {
        buffer.Indices.push_back(corner);
    }
}

// The radius of the sphere the node draws around its position: its box's, as the node is scaled.
float sphereRadius(const scene::ISceneNode* node) {
    return node->getBoundingBox().MaxEdge.X * node->getAbsoluteTransformation().getScale().X;
}

// The pixel of clip coordinates before the camera on a screen of `width` by `height` pixels.
core::vector2df pixelOf(const f32 (&clip)[4], float width, float height) {
    return {(clip[0] / clip[3] + 1.0f) * 0.5f * width, (1.0f - clip[1] / clip[3]) * 0.5f * height};
}

// Where the point falls on a screen of `width` by `height` pixels; none at or behind the camera plane.
bool projectToScreen(const core::matrix4& viewProjection, const core::vector3df& position, float width,
                     float height, core::vector2df& pixel) {
    f32 clip[4] = {position.X, position.Y, position.Z, 1.0f};
    viewProjection.multiplyWith1x4Matrix(clip);
    if (!(clip[3] > 0.0f)) {
        return false;
    }
    pixel = pixelOf(clip, width, height);
    return std::isfinite(pixel.X) && std::isfinite(pixel.Y);
}

} // namespace

std::pair<core::vector3df, core::vector3df> LinkBetweenSurfaces(const core::vector3df& from, float fromRadius,
                                                                const core::vector3df& to, float toRadius) {
    const core::vector3df line = to - from;
    const f32 length = line.getLength();
    if (!(length > fromRadius + toRadius)) {
        return {from, to};
    }
    const core::vector3df along = line / length;
    return {from + along * fromRadius, to - along * toRadius};
}

float LengthOnScreen(const core::matrix4& viewProjection, float width, float height,
                     const core::vector3df& from, const core::vector3df& to) {
    // Clip coordinates are linear along the line, so the part before the camera plane is found there.
    constexpr f32 NEAREST = 1e-3f;
    f32 a[4] = {from.X, from.Y, from.Z, 1.0f};
    f32 b[4] = {to.X, to.Y, to.Z, 1.0f};
    viewProjection.multiplyWith1x4Matrix(a);
    viewProjection.multiplyWith1x4Matrix(b);
    if (!(a[3] >= NEAREST) && !(b[3] >= NEAREST)) {
        return 0.0f;
    }
    if (!(a[3] >= NEAREST) || !(b[3] >= NEAREST)) {
        f32* behind = a[3] >= NEAREST ? b : a;
        const f32* before = a[3] >= NEAREST ? a : b;
        const f32 share = (before[3] - NEAREST) / (before[3] - behind[3]);
        for (int i = 0; i < 4; ++i) {
            behind[i] = before[i] + (behind[i] - before[i]) * share;
        }
    }
    const core::vector2df start = pixelOf(a, width, height);
    const core::vector2df way = pixelOf(b, width, height) - start;
    // The share of the segment within the screen, cut at each of its edges in turn.
    f32 enter = 0.0f;
    f32 leave = 1.0f;
    const auto cut = [&](f32 towards, f32 room) {
        if (towards == 0.0f) {
            return room >= 0.0f;
        }
        const f32 at = room / towards;
        if (towards < 0.0f) {
            enter = std::max(enter, at);
        } else {
            leave = std::min(leave, at);
        }
        return true;
    };
    const bool crosses = cut(-way.X, start.X) && cut(way.X, width - start.X) && cut(-way.Y, start.Y) &&
                         cut(way.Y, height - start.Y);
    if (!crosses || !(leave > enter)) {
        return 0.0f;
    }
    return (leave - enter) * way.getLength();
}

void CollectUnitLinks(Node* unit, LinkLineBuffer& buffer, bool draft) {
    buffer.Vertices.clear();
    buffer.Runs.clear();
    buffer.CostBefore.clear();
    // An explicit stack: a chain of units as deep as the table is long must not exhaust the call stack.
    std::vector<Node*> pending;
    const auto pushChildren = [&pending](const Node* walked) {
        for (int j = walked->childCount - 1; j >= 0; --j) {
            pending.push_back(walked->children[j]);
        }
    };
    pushChildren(unit);
    while (!pending.empty()) {
        Node* child = pending.back();
        pending.pop_back();
        pushChildren(child);
        // `parent` names the last unit that attached the child, which may not be the unit walked here.
        if (child->sceneNode == nullptr || child->parent == nullptr || child->parent->sceneNode == nullptr) {
            continue;
        }
        if (draft && DrawnAsPoint(child->sceneNode)) {
            continue;
        }
        child->lineStart = child->sceneNode->getAbsolutePosition();
        child->lineEnd = child->parent->sceneNode->getAbsolutePosition();
        const auto line = static_cast<u32>(buffer.Vertices.size() / 2);
        if (buffer.Runs.empty() || buffer.Runs.back().Material != child->lineMaterial) {
            buffer.Runs.push_back({child->lineMaterial, line, 0});
        }
        ++buffer.Runs.back().LineCount;
        const auto [start, end] = LinkBetweenSurfaces(child->lineStart, sphereRadius(child->sceneNode),
                                                      child->lineEnd, sphereRadius(child->parent->sceneNode));
        buffer.Vertices.emplace_back(start, core::vector3df(0.0f), child->lineColor, core::vector2df(0.0f));
        buffer.Vertices.emplace_back(end, core::vector3df(0.0f), child->lineColor, core::vector2df(0.0f));
    }
    indexEveryCorner(buffer);
}

void WeighLinkLines(LinkLineBuffer& buffer, const core::matrix4& viewProjection, float width, float height) {
    const auto lines = static_cast<u32>(buffer.Vertices.size() / 2);
    buffer.CostBefore.resize(lines + 1);
    u32 cost = 0;
    for (u32 line = 0; line < lines; ++line) {
        buffer.CostBefore[line] = cost;
        const float length = LengthOnScreen(viewProjection, width, height, buffer.Vertices[2 * line].Pos,
                                            buffer.Vertices[2 * line + 1].Pos);
        cost += 1 + static_cast<u32>(length / LINE_PIXELS_PER_PRIMITIVE);
    }
    buffer.CostBefore[lines] = cost;
}

void ThinLinkLines(LinkLineBuffer& buffer, u32 maxCost) {
    const auto lines = static_cast<u32>(buffer.Vertices.size() / 2);
    if (buffer.CostBefore.size() != lines + 1 || buffer.CostBefore[lines] <= maxCost) {
        return;
    }
    const auto costOfEvery = [&](u32 stride) {
        u64 cost = 0;
        for (u32 line = 0; line < lines; line += stride) {
            cost += buffer.CostBefore[line + 1] - buffer.CostBefore[line];
        }
        return cost;
    };
    // Every k-th line costs about a k-th of them all. A k that doubles keeps the lines of the k before it,
    // so that a moving camera's drafts keep showing the same lines while the cost changes a little.
    u32 stride = 2;
    while (stride < lines && costOfEvery(stride) > maxCost) {
        stride *= 2;
    }
    std::vector<LinkLineBuffer::SRun> runs;
    u32 kept = 0;
    u32 cost = 0;
    for (const LinkLineBuffer::SRun& run : buffer.Runs) {
        const u32 first = kept;
        for (u32 line = (run.FirstLine + stride - 1) / stride * stride; line < run.FirstLine + run.LineCount;
             line += stride) {
            buffer.Vertices[2 * kept] = buffer.Vertices[2 * line];
            buffer.Vertices[2 * kept + 1] = buffer.Vertices[2 * line + 1];
            const u32 lineCost = buffer.CostBefore[line + 1] - buffer.CostBefore[line];
            buffer.CostBefore[kept] = cost;
            cost += lineCost;
            ++kept;
        }
        if (kept > first) {
            runs.push_back({run.Material, first, kept - first});
        }
    }
    buffer.Vertices.resize(2 * static_cast<size_t>(kept));
    buffer.CostBefore.resize(kept + 1);
    buffer.CostBefore[kept] = cost;
    buffer.Runs = std::move(runs);
}

void DrawLinkLines(const LinkLineBuffer& buffer, video::IVideoDriver* driver) {
    const auto lines = static_cast<u32>(buffer.Vertices.size() / 2);
    u32 line = 0;
    while (line < lines) {
        u32 budget = PRIMITIVES_PER_HANDOVER;
        line = DrawLinkLineShare(buffer, driver, line, budget);
        HandOverToRenderer(driver, PRIMITIVES_PER_HANDOVER - budget);
    }
}

u32 DrawLinkLineShare(const LinkLineBuffer& buffer, video::IVideoDriver* driver, u32 firstLine, u32& budget) {
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    const bool weighed = buffer.CostBefore.size() == buffer.Vertices.size() / 2 + 1;
    u32 line = firstLine;
    for (const LinkLineBuffer::SRun& run : buffer.Runs) {
        const u32 runEnd = run.FirstLine + run.LineCount;
        if (budget == 0) {
            break;
        }
        if (line >= runEnd) {
            continue;
        }
        line = std::max(line, run.FirstLine);
        u32 count = std::min(budget, runEnd - line);
        u32 cost = count;
        if (weighed) {
            // The lines up to the first whose cost, with theirs, is more than the budget.
            const u32* first = buffer.CostBefore.data() + line;
            const u32* over = std::upper_bound(first + 1, buffer.CostBefore.data() + runEnd + 1,
                                               static_cast<u64>(*first) + budget);
            count = std::max<u32>(static_cast<u32>(over - first) - 1, line == firstLine ? 1 : 0);
            cost = count < runEnd - line ? budget : std::min(budget, first[count] - *first);
        }
        if (count > 0) {
            driver->setMaterial(run.Material);
            driver->drawVertexPrimitiveList(buffer.Vertices.data() + 2 * line, 2 * count,
                                            buffer.Indices.data(), count, video::EVT_STANDARD,
                                            scene::EPT_LINES, video::EIT_32BIT);
        }
        line += count;
        budget -= cost;
    }
    return line;
}

void DrawLinkLinesWithin(const LinkLineBuffer& buffer, video::IVideoDriver* driver,
                         const core::matrix4& viewProjection, float width, float height,
                         const core::recti& area, LinkLineBuffer& crossing) {
    // A line reaches a pixel beside the one its middle passes through, and its ends are rounded.
    constexpr float REACH = 2.0f;
    const auto left = static_cast<float>(area.UpperLeftCorner.X) - REACH;
    const auto top = static_cast<float>(area.UpperLeftCorner.Y) - REACH;
    const auto right = static_cast<float>(area.LowerRightCorner.X) + REACH;
    const auto bottom = static_cast<float>(area.LowerRightCorner.Y) + REACH;
    crossing.Vertices.clear();
    crossing.Runs.clear();
    crossing.CostBefore.clear();
    for (const LinkLineBuffer::SRun& run : buffer.Runs) {
        const auto first = static_cast<u32>(crossing.Vertices.size() / 2);
        for (u32 line = run.FirstLine; line < run.FirstLine + run.LineCount; ++line) {
            const video::S3DVertex& start = buffer.Vertices[2 * line];
            const video::S3DVertex& end = buffer.Vertices[2 * line + 1];
            core::vector2df a;
            core::vector2df b;
            // Between two ends before the camera the line on screen is the segment between their pixels.
            if (projectToScreen(viewProjection, start.Pos, width, height, a) &&
                projectToScreen(viewProjection, end.Pos, width, height, b) &&
                (std::max(a.X, b.X) < left || std::min(a.X, b.X) > right || std::max(a.Y, b.Y) < top ||
                 std::min(a.Y, b.Y) > bottom)) {
                continue;
            }
            crossing.Vertices.push_back(start);
            crossing.Vertices.push_back(end);
        }
        const auto count = static_cast<u32>(crossing.Vertices.size() / 2) - first;
        if (count > 0) {
            crossing.Runs.push_back({run.Material, first, count});
        }
    }
    indexEveryCorner(crossing);
    DrawLinkLines(crossing, driver);
}

void DrawUnitLinks(Node* unit, video::IVideoDriver* driver, LinkLineBuffer& buffer, bool draft) {
    CollectUnitLinks(unit, buffer, draft);
    DrawLinkLines(buffer, driver);
}
