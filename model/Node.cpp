#include "model/Node.h"

#include <algorithm>

Node::Node() : children(new Node*[50]()) {
    lineMaterial.Lighting = false;
    lineMaterial.Thickness = 0.1f;
}

Node::~Node() {
    parent = nullptr;
    std::fill_n(children.get(), childCount, nullptr);
}

bool Node::addChild(Node* child) {
    child->parent = this;
    if (childCount == childCapacity) {
        childCapacity *= 2;
        std::unique_ptr<Node*[]> grown(new Node*[childCapacity]());
        std::copy_n(children.get(), childCount, grown.get());
        children = std::move(grown);
    }
    children[childCount++] = child;
    return true;
}
