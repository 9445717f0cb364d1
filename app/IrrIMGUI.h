#pragma once

// The bridge between the Irrlicht device and Dear ImGui: the event side records the device's input,
// the handle turns it into GUI input each frame and draws the GUI inside the device's OpenGL context.

#include "panels/LabelImages.h"

#include <IEventReceiver.h>
#include <imgui.h>

#include <deque>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
}

namespace IrrIMGUI {

// One input event of the device, kept until a GUI frame takes it.
struct SQueuedInput {
    enum class EType { Key, MouseMove, MouseButton, MouseWheel };
    EType type = EType::Key;
    int code = 0;          // the key code, or the button (0 left, 1 right, 2 middle)
    bool down = false;     // pressed, or released
    ImWchar character = 0; // the text a key press types; 0 for none
    int x = 0;
    int y = 0;
    float wheel = 0.0f;
};

// Input as the device reported it, handed to the GUI frame by frame. Dear ImGui of this generation reads key
// and button states once per frame, so two presses of one key between two frames would reach it as one:
// events wait in a queue, and each frame takes them in order until the next one would contradict what the
// frame already shows (a second press of a key needs a frame with the key up first). Keys, characters,
// clicks and the mouse position the click happened at stay in order.
class CIMGUIEventStorage {
  public:
    static constexpr int BUTTON_COUNT = 3; // left, right, middle

    // CTRL as the current GUI frame has it, so the scene sees it together with the frame's clicks.
    bool isCtrlDown() const { return isCtrlKey(keyDown); }

    // Takes the queued events the next GUI frame can show, in order, and sets the frame's input state.
    void takeFrameInput();
    // The frame's state: a key or button pressed during the frame counts as down for the whole frame.
    bool isButtonDownForFrame(int button) const { return buttonDown[button] || buttonPressedInFrame[button]; }
    bool isKeyDownForFrame(int key) const { return keyDown[key] || keyPressedInFrame[key]; }
    bool hasPendingInput() const { return !pending.empty(); }

    std::deque<SQueuedInput> pending;

    // What the GUI has been given so far.
    int mouseX = 0;
    int mouseY = 0;
    bool buttonDown[BUTTON_COUNT] = {};
    bool keyDown[irr::KEY_KEY_CODES_COUNT] = {};
    // The current frame's share.
    float wheel = 0.0f;
    std::vector<ImWchar> typedCharacters;
    bool buttonPressedInFrame[BUTTON_COUNT] = {};
    bool keyPressedInFrame[irr::KEY_KEY_CODES_COUNT] = {};

  protected:
    static bool isCtrlKey(const bool (&keys)[irr::KEY_KEY_CODES_COUNT]) {
        return keys[irr::KEY_LCONTROL] || keys[irr::KEY_RCONTROL] || keys[irr::KEY_CONTROL];
    }
    // Keys as the device has them now, ahead of the queue: whether a key press types text depends on them.
    bool liveKeyDown[irr::KEY_KEY_CODES_COUNT] = {};

  private:
    // What the previous frame showed.
    bool buttonShownDown[BUTTON_COUNT] = {};
    bool keyShownDown[irr::KEY_KEY_CODES_COUNT] = {};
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
    // The texture the labels' pictures are kept in; null when the GUI is not drawn.
    virtual LabelTexture* labelTexture() = 0;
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
