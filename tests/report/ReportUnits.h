/*
 * Turns plain details into nodes held one by one on the heap, so a returned reference stays valid
 * while more units are added and until the records go.
 */
#pragma once

// Hand-built units for report tests: the records own their nodes, parents are linked with addChild.

#include "model/Node.h"

#include <memory>
#include <string>
#include <vector>

inline UnitDetails unitNamed(const std::string& name) {
    UnitDetails details;
    details.name = name;
    return details;
}

class UnitRecords {
  public:
    Node& add(const UnitDetails& details, Node* parent = nullptr) {
        Node& unit = addWithoutDetails(parent);
        unit.details = std::make_unique<UnitDetails>(details);
        unit.id = static_cast<int32_t>(details.id);
        return unit;
    }

    Node& addWithoutDetails(Node* parent = nullptr) {
        nodes.push_back(std::make_unique<Node>());
        Node& unit = *nodes.back();
        if (parent != nullptr) {
            parent->addChild(&unit);
            // Reads the parent's id as it is now, so a parent needs its id before its children are
            // added.
            unit.parentId = parent->id;
        }
        return unit;
    }

  private:
    std::vector<std::unique_ptr<Node>> nodes;
};
