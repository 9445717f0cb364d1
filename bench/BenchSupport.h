#pragma once

// What the benchmarks build their cases from: unit records linked into a tree, the sample organisation's
// logo, and Dear ImGui without a window.

#include "model/Node.h"
#include "report/Report.h"

#include <stdlib.h>

#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Owns the units of a benchmark; parents are linked with addChild.
class BenchUnits {
  public:
    Node& add(const UnitDetails& details, Node* parent = nullptr) {
        nodes.push_back(std::make_unique<Node>());
        Node& unit = *nodes.back();
        unit.details = std::make_unique<UnitDetails>(details);
        unit.id = static_cast<int32_t>(details.id);
        if (parent != nullptr) {
            parent->addChild(&unit);
            unit.parentId = parent->id;
        }
        return unit;
    }

  private:
    std::vector<std::unique_ptr<Node>> nodes;
};

inline UnitDetails namedDetails(const std::string& name) {
    UnitDetails details;
    details.name = name;
    return details;
}

inline std::filesystem::path sampleLogo() {
    return std::filesystem::path(VARNOK_SOURCE_DIR) / "sample" / "logo.png";
}

// The report and the sample's logo in a new folder of their own; none when the folder cannot be made.
inline std::optional<ReportFiles> benchReportFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnok-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    const std::filesystem::path folder = pattern;
    ReportFiles files;
    files.report = folder / "report.pdf";
    files.logo = folder / "logo.png";
    std::filesystem::copy_file(sampleLogo(), files.logo);
    return files;
}

// A Dear ImGui context with the built-in font and no renderer, at the viewer's window size.
class HeadlessGui {
  public:
    HeadlessGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1080.0f, 603.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;
    ~HeadlessGui() { ImGui::DestroyContext(context); }

    void beginFrame() { ImGui::NewFrame(); }
    void endFrame() { ImGui::Render(); }

  private:
    ImGuiContext* context;
};
