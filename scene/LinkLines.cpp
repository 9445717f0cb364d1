#include "scene/LinkLines.h"

#include "scene/CUnitSphereSceneNode.h"

#include <irrlicht.h>

using namespace irr;

void CollectUnitLinks(Node* unit, LinkLineBuffer& buffer, bool draft) {
    buffer.Vertices.clear();
    buffer.Runs.clear();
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
        buffer.Vertices.emplace_back(child->lineStart, core::vector3df(0.0f), child->lineColor,
                                     core::vector2df(0.0f));
        buffer.Vertices.emplace_back(child->lineEnd, core::vector3df(0.0f), child->lineColor,
                                     core::vector2df(0.0f));
    }
    for (auto corner = static_cast<u32>(buffer.Indices.size()); corner < buffer.Vertices.size(); ++corner) {
        buffer.Indices.push_back(corner);
    }
}

void DrawLinkLines(const LinkLineBuffer& buffer, video::IVideoDriver* driver) {
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    for (const LinkLineBuffer::SRun& run : buffer.Runs) {
        driver->setMaterial(run.Material);
        driver->drawVertexPrimitiveList(buffer.Vertices.data() + 2 * run.FirstLine, 2 * run.LineCount,
                                        buffer.Indices.data(), run.LineCount, video::EVT_STANDARD,
                                        scene::EPT_LINES, video::EIT_32BIT);
    }
}

void DrawUnitLinks(Node* unit, video::IVideoDriver* driver, LinkLineBuffer& buffer, bool draft) {
    CollectUnitLinks(unit, buffer, draft);
    DrawLinkLines(buffer, driver);
}
