#include "scene/LinkLines.h"

#include <irrlicht.h>

using namespace irr;

void DrawUnitLinks(Node* unit, video::IVideoDriver* driver) {
    for (int j = 0; j < unit->childCount; ++j) {
        Node* child = unit->children[j];
        // `parent` names the last unit that attached the child, which may not be the unit walked here.
        if (child->sceneNode != nullptr && child->parent != nullptr && child->parent->sceneNode != nullptr) {
            child->lineStart = child->sceneNode->getAbsolutePosition();
            child->lineEnd = child->parent->sceneNode->getAbsolutePosition();
            driver->setMaterial(child->lineMaterial);
            driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
            driver->draw3DLine(child->lineStart, child->lineEnd, child->lineColor);
        }
        DrawUnitLinks(child, driver);
    }
}
