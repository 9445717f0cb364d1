#pragma once

#include <SColor.h>
#include <SMaterial.h>
#include <vector3d.h>

#include <cstdint>
#include <memory>
#include <string>

namespace irr::scene {
class ISceneNode;
}

// Records in the unit table unless the user asks for more, and the most a user may ask for.
constexpr int MAX_UNITS = 1000;
constexpr int LARGEST_UNIT_CAPACITY = 1000000;

// One line of nodesD.txt.
struct UnitDetails {
    uint32_t id = 0;
    std::string name;
    std::string head;
    uint32_t staff = 0;
    float budget = 0.0f;
    float expenses = 0.0f;
    float income = 0.0f;
    float loss = 0.0f;
    std::string description;
    std::string keyAchievements;
};

// One organisational unit as the scene and the panels see it.
struct Node {
    Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // Attaches child below this node; the same child may be attached below several nodes.
    bool addChild(Node* child);

    irr::scene::ISceneNode* sceneNode = nullptr;
    irr::core::vector3df lineStart{0.0f, 0.0f, 0.0f};
    irr::core::vector3df lineEnd{1.0f, 1.0f, 1.0f};
    irr::video::SMaterial lineMaterial;
    irr::video::SColor lineColor{0xff915050};
    Node* parent = nullptr;
    // Allocated with childCapacity slots by the first addChild.
    std::unique_ptr<Node*[]> children;
    int32_t id = 0;
    int32_t childCount = 0;
    int32_t parentId = 0;
    int32_t childCapacity = 50;
    std::unique_ptr<UnitDetails> details;
    float ringRadius = 0.0f;
    float azimuth = 0.0f;
    float elevation = 0.0f;
};
