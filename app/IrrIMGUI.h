#pragma once

// The bridge between the Irrlicht device and Dear ImGui: the event side records the device's input,
// the handle turns it into GUI input each frame and draws the GUI inside the device's OpenGL context.

#include <IEventReceiver.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
}

namespace IrrIMGUI {

// Input state as the device reported it; the handle reads it at the start of every GUI frame.
class CIMGUIEventStorage {
  public:
    static constexpr int BUTTON_COUNT = 3; // left, right, middle

    bool isCtrlDown() const { return ctrlKeyDown[0] || ctrlKeyDown[1] || ctrlKeyDown[2]; }

    // Down now, or pressed since the previous GUI frame: a click that starts and ends between two
    // frames must still reach the GUI as one frame down and one frame up.
    bool isButtonDownForFrame(int button) const {
        return buttonDown[button] || buttonPressedSinceFrame[button];
    }
    bool isKeyDownForFrame(int key) const { return keyDown[key] || keyPressedSinceFrame[key]; }

    // Forgets the per-frame extras once the GUI has seen them.
    void beginFrame();

    int mouseX = 0;
    int mouseY = 0;
    bool buttonDown[BUTTON_COUNT] = {};
    bool buttonPressedSinceFrame[BUTTON_COUNT] = {};
    float wheel = 0.0f;
    bool keyDown[irr::KEY_KEY_CODES_COUNT] = {};
    bool keyPressedSinceFrame[irr::KEY_KEY_CODES_COUNT] = {};
    // Left, right and generic control keys; either one held counts.
    bool ctrlKeyDown[3] = {};
    bool shiftDown = false;
    bool altDown = false;
    std::vector<ImWchar> typedCharacters;
};

// The device's event receiver. Engine log lines go to standard error, which keeps standard output
// for the program's own per-frame line.
class CIMGUIEventReceiver : public irr::IEventReceiver, public CIMGUIEventStorage {
  public:
    bool OnEvent(const irr::SEvent& event) override;
    bool checkKeyboardEvents(const irr::SEvent& event);
    bool checkMouseEvents(const irr::SEvent& event);
};

struct SIMGUISettings {
    // Dear ImGui draws its own mouse cursor instead of the system's.
    bool softwareCursor = false;
    // Put the fixed-function state Irrlicht leaves behind into a neutral form before the GUI is drawn,
    // and back afterwards.
    bool isolateDriverState = true;
};

class IIMGUIHandle {
  public:
    virtual ~IIMGUIHandle() = default;

    // Adds a TrueType font. Returns null, and leaves the atlas untouched, when the file cannot be read.
    virtual ImFont* addFontFromFileTTF(const char* fileName, float pixelSize, const ImFontConfig* config,
                                       const ImWchar* glyphRanges) = 0;
    // The built-in font at the given pixel size, for when no font file is at hand.
    virtual ImFont* addDefaultFont(float pixelSize, const ImFontConfig* config) = 0;
    virtual void compileFonts() = 0;
    virtual void startGUI() = 0;
    virtual void drawAll() = 0;
    // Releases the renderer's resources and the GUI context; call drop() after it.
    virtual void shutdown() = 0;
    virtual void drop() = 0;
};

// The device's driver draws the GUI when it is OpenGL; with any other driver frames are built but
// not drawn, which is what headless tests need.
IIMGUIHandle* createIMGUI(irr::IrrlichtDevice* device, CIMGUIEventStorage* storage,
                          const SIMGUISettings* settings);

} // namespace IrrIMGUI
