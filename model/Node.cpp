#include "model/Node.h"

#include <algorithm>

Node::Node() {
    lineMaterial.Lighting = false;
    lineMaterial.Thickness = 0.1f;
}

Node::~Node() {
    parent = nullptr;
    std::fill_n(children.get(), childCount, nullptr);
}

bool Node::addChild(Node* child) {
    child->parent = this;
    // Most units are leaves, and a table of a million records would otherwise hold 400 MB of empty slots.
    if (!children) {
        children.reset(new Node*[childCapacity]());
    } else if (childCount == childCapacity) {
        childCapacity *= 2;
        std::unique_ptr<Node*[]> grown(new Node*[childCapacity]());
        std::copy_n(children.get(), childCount, grown.get());
        children = std::move(grown);
    }
    children[childCount++] = child;
    return true;
}
