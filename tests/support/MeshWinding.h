#pragma once

#include <irrlicht.h>

#include <utility>

// Faces of a mesh around its origin seen from outside wound one way and the other; flat faces count as
// neither.
inline std::pair<int, int> windingOf(const irr::scene::IMeshBuffer* buffer) {
    const auto* vertices = static_cast<const irr::video::S3DVertex*>(buffer->getVertices());
    const irr::u16* indices = buffer->getIndices();
    int outwards = 0;
    int inwards = 0;
    for (irr::u32 i = 0; i < buffer->getIndexCount(); i += 3) {
        const irr::core::vector3df& a = vertices[indices[i]].Pos;
        const irr::core::vector3df& b = vertices[indices[i + 1]].Pos;
        const irr::core::vector3df& c = vertices[indices[i + 2]].Pos;
        const float facing = (b - a).crossProduct(c - a).dotProduct(a + b + c);
        outwards += facing > 1e-3f ? 1 : 0;
        inwards += facing < -1e-3f ? 1 : 0;
    }
    return {outwards, inwards};
}
