#pragma once

// Drives Dear ImGui frame by frame without a renderer, with synthetic mouse and keys, and reads back
// the text that windows drew. Dear ImGui's text capture ends at the End() of a top-level window (a
// tooltip included), so a frame that draws several windows calls capture() before each one.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

class ImGuiHarness {
  public:
    explicit ImGuiHarness(ImVec2 displaySize = ImVec2(1080, 603)) {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = displaySize;
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Backspace] = 8;
        io.KeyMap[ImGuiKey_Tab] = 9;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.ClipboardUserData = &captured;
        io.SetClipboardTextFn = [](void* user, const char* text) {
            *static_cast<std::string*>(user) += text;
        };
    }
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;
    ~ImGuiHarness() { ImGui::DestroyContext(context); }

    // Starts a frame with the given input and captures text until the next top-level window ends.
    void beginFrame() {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        for (int i = 0; i < 3; ++i) {
            io.MouseDown[i] = buttons[i];
        }
        io.MouseWheel = wheel;
        wheel = 0.0f;
        for (int i = 0; i < 512; ++i) {
            io.KeysDown[i] = keys[i];
        }
        for (char c : typed) {
            io.AddInputCharacter(static_cast<unsigned char>(c));
        }
        typed.clear();
        ImGui::NewFrame();
        captured.clear();
        capture();
    }

    // Captures the text of the next top-level window (depth 0: tree nodes are not forced open).
    void capture() {
        ImGui::LogFinish();
        ImGui::LogToClipboard(0);
    }

    // Ends the frame and returns the text captured during it.
    std::string endFrame() {
        ImGui::LogFinish();
        ImGui::Render();
        return captured;
    }

    template <typename Draw> std::string frame(Draw draw) {
        beginFrame();
        draw();
        return endFrame();
    }

    // Runs enough frames for a click at pos to register: move, press, release.
    template <typename Draw> void click(ImVec2 pos, Draw draw, int button = 0) {
        mouse = pos;
        frame(draw);
        buttons[button] = true;
        frame(draw);
        buttons[button] = false;
        frame(draw);
    }

    static ImGuiWindow* findWindow(const char* name) { return ImGui::FindWindowByName(name); }

    ImGuiContext* context;
    ImVec2 mouse{-1.0f, -1.0f};
    bool buttons[3] = {false, false, false};
    bool keys[512] = {};
    float wheel = 0.0f;
    std::string typed;
    std::string captured;
};
