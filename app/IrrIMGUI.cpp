/*
 * Carries an Irrlicht device's input into Dear ImGui and draws the resulting GUI through the
 * OpenGL 2 backend. OnEvent only queues input; startGUI then takes from the queue what one GUI
 * frame can show and copies it into ImGuiIO, and drawAll renders that frame. Both sides share one
 * CIMGUIEventStorage, which the handle uses but does not own. With OpenGL, label pictures wait in
 * memory until drawAll uploads them, and the driver's state can be saved and restored around the
 * drawing. Construction, font compiling, drawing and shutdown then need the device's OpenGL
 * context to be current.
 */
#include "app/IrrIMGUI.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <backends/imgui_impl_opengl2.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace irr;

namespace IrrIMGUI {

namespace {

// Lock keys such as Caps Lock fall under the default and count as ordinary keys.
bool isModifier(int key) {
    switch (key) {
    case KEY_SHIFT:
    case KEY_LSHIFT:
    case KEY_RSHIFT:
    case KEY_CONTROL:
    case KEY_LCONTROL:
    case KEY_RCONTROL:
    case KEY_MENU:
    case KEY_LMENU:
    case KEY_RMENU:
        return true;
    default:
        return false;
    }
}

// What a frame has taken so far that constrains what else it can take.
struct FrameTaken {
    bool clicked = false; // a button went down or up
    bool typed = false;   // a character
    bool command = false; // a key press without text (Backspace, arrows, Enter...)
    bool keyed = false;   // any key press other than a modifier
};

} // namespace

// Rebuilds the frame's state, then moves events from the queue until the first one that does not
// fit; the rest wait for later frames. Two left clicks on one spot between two frames come out as
// three frames: the first shows the button down, the second shows it up because the second press
// is held back, and the third shows it down again.
void CIMGUIEventStorage::takeFrameInput() {
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        // The old state has to be read before the pressed flag is cleared: a button pressed and
        // released within the last frame is remembered as down only by that flag.
        buttonShownDown[button] = isButtonDownForFrame(button);
        buttonPressedInFrame[button] = false;
    }
    for (int key = 0; key < KEY_KEY_CODES_COUNT; ++key) {
        keyShownDown[key] = isKeyDownForFrame(key);
        keyPressedInFrame[key] = false;
    }
    wheel = 0.0f;
    typedCharacters.clear();

    FrameTaken taken;
    // A release taken with its press in the previous frame shows now, and must show where it happened.
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        taken.clicked = taken.clicked || (buttonShownDown[button] && !buttonDown[button]);
    }
    // Whether the event can share this frame with what it took before, without anything getting lost.
    const auto fits = [&](const SQueuedInput& input) {
        if (input.type != SQueuedInput::EType::Key) {
            // The GUI sees one mouse position per frame: the one its clicks happened at.
            if (taken.clicked && (input.x != mouseX || input.y != mouseY)) {
                // After a press at (5, 5), a move to (9, 9) waits for the next frame; taken now,
                // it would make the click land at (9, 9).
                return false;
            }
            if (input.type != SQueuedInput::EType::MouseButton || !input.down || buttonDown[input.code]) {
                // Moves, wheel turns, releases and a press of a button already down start no new
                // click, so they need no frame with the button up first.
                return true;
            }
            // A press needs a frame with the button up before it, and follows the frame's keys in order.
            return !buttonPressedInFrame[input.code] && !buttonShownDown[input.code] && !taken.keyed &&
                   !taken.typed;
        }
        if (isModifier(input.code)) {
            // The frame's keys, characters and clicks all see one modifier state.
            return !taken.keyed && !taken.clicked && !taken.typed;
        }
        if (!input.down) {
            return true;
        }
        // The GUI applies a frame's characters before its command keys, and takes one command key per frame.
        if (taken.clicked || taken.command) {
            // For "a", Backspace, "b", the first two share a frame and "b" waits. Taken together,
            // the GUI would insert "ab" and then delete the "b", leaving "a" instead of "b".
            return false;
        }
        if (keyDown[input.code]) {
            return true; // a repeat while held
        }
        // Different letters typed quickly can share a frame, but the same letter twice cannot: the
        // second press waits until a frame has shown the key up.
        return !keyPressedInFrame[input.code] && !keyShownDown[input.code];
    };
    while (!pending.empty() && fits(pending.front())) {
        // A copy, because pop_front destroys the element that front() refers to.
        const SQueuedInput input = pending.front();
        pending.pop_front();
        switch (input.type) {
        case SQueuedInput::EType::Key:
            if (input.down) {
                if (!keyDown[input.code]) {
                    keyDown[input.code] = true;
                    keyPressedInFrame[input.code] = true;
                    // Only the first press counts as a command; repeats of a held key pass through
                    // here without taking up the frame's one command.
                    taken.command = taken.command || (!isModifier(input.code) && input.character == 0);
                }
                // Repeats count here too, so a modifier change or a new button press queued behind
                // one waits for the next frame.
                taken.keyed = taken.keyed || !isModifier(input.code);
                if (input.character != 0) {
                    typedCharacters.push_back(input.character);
                    taken.typed = true;
                }
            } else {
                keyDown[input.code] = false;
            }
            break;
        case SQueuedInput::EType::MouseButton:
            if (input.down && !buttonDown[input.code]) {
                // Keeps the button down for this whole frame even when its release is taken in the
                // same loop.
                buttonPressedInFrame[input.code] = true;
            }
            buttonDown[input.code] = input.down;
            taken.clicked = true;
            // A click also sets the mouse position, so the GUI sees it where it happened.
            [[fallthrough]];
        case SQueuedInput::EType::MouseMove:
            mouseX = input.x;
            mouseY = input.y;
            break;
        case SQueuedInput::EType::MouseWheel:
            mouseX = input.x;
            mouseY = input.y;
            // Several wheel events in one frame add up: two of 1.0 give 2.0.
            wheel += input.wheel;
            break;
        }
    }
}

// Events of other types return false and stay open to the engine's own handling; returning true
// marks an event as handled.
bool CIMGUIEventReceiver::OnEvent(const SEvent& event) {
    if (event.EventType == EET_LOG_TEXT_EVENT) {
        std::fprintf(stderr, "%s\n", event.LogEvent.Text);
        return true;
    }
    return checkKeyboardEvents(event) || checkMouseEvents(event);
}

bool CIMGUIEventReceiver::checkKeyboardEvents(const SEvent& event) {
    if (event.EventType != EET_KEY_INPUT_EVENT) {
        return false;
    }
    const SEvent::SKeyInput& key = event.KeyInput;
    if (key.Key >= KEY_KEY_CODES_COUNT) {
        // Such a code would index past the end of the key arrays, so the event is swallowed
        // without being queued.
        return true;
    }
    // Updated before the CTRL test below. With CTRL and C both still queued, keyDown does not know
    // about CTRL yet, but this array does, so the C is queued without text.
    liveKeyDown[key.Key] = key.PressedDown;
    SQueuedInput input;
    input.type = SQueuedInput::EType::Key;
    input.code = key.Key;
    input.down = key.PressedDown;
    // Control characters and CTRL chords are commands, not text.
    if (key.PressedDown && key.Char >= 0x20 && key.Char != 0x7f && !isCtrlKey(liveKeyDown) &&
        key.Char <= 0xFFFF) {
        // A press that fails the test keeps character 0 and is treated as a command key by
        // takeFrameInput.
        input.character = static_cast<ImWchar>(key.Char);
    }
    pending.push_back(input);
    return true;
}

bool CIMGUIEventReceiver::checkMouseEvents(const SEvent& event) {
    if (event.EventType != EET_MOUSE_INPUT_EVENT) {
        return false;
    }
    const SEvent::SMouseInput& mouse = event.MouseInput;
    SQueuedInput input;
    input.type = SQueuedInput::EType::MouseButton;
    input.x = mouse.X;
    input.y = mouse.Y;
    switch (mouse.Event) {
    case EMIE_LMOUSE_PRESSED_DOWN:
    case EMIE_LMOUSE_LEFT_UP:
        input.code = 0;
        input.down = mouse.Event == EMIE_LMOUSE_PRESSED_DOWN;
        break;
    case EMIE_RMOUSE_PRESSED_DOWN:
    case EMIE_RMOUSE_LEFT_UP:
        input.code = 1;
        input.down = mouse.Event == EMIE_RMOUSE_PRESSED_DOWN;
        break;
    case EMIE_MMOUSE_PRESSED_DOWN:
    case EMIE_MMOUSE_LEFT_UP:
        input.code = 2;
        input.down = mouse.Event == EMIE_MMOUSE_PRESSED_DOWN;
        break;
    case EMIE_MOUSE_WHEEL:
        input.type = SQueuedInput::EType::MouseWheel;
        input.wheel = mouse.Wheel;
        break;
    default:
        // Moves, and the double clicks the device adds on its own, which the GUI finds by itself.
        input.type = SQueuedInput::EType::MouseMove;
        // Only the latest of several moves in a row matters.
        if (!pending.empty() && pending.back().type == SQueuedInput::EType::MouseMove) {
            // Only the newest entry is replaced, so a move never overtakes a click, key or wheel
            // event queued after an earlier move.
            pending.back() = input;
            return true;
        }
        break;
    }
    pending.push_back(input);
    return true;
}

namespace {

// Opening alone is not enough: peek forces a first read, so an empty file, or one that opens but
// cannot be read, also counts as unreadable.
bool isReadableFile(const char* fileName) {
    std::ifstream file(fileName, std::ios::binary);
    return file.good() && file.peek() != std::ifstream::traits_type::eof();
}

// Saves every piece of fixed-function state the GUI renderer could be confused by, neutralises it,
// and puts all of it back afterwards, so Irrlicht's own cache of that state stays true.
class DriverStateIsolation {
  public:
    DriverStateIsolation() {
        // These values are read before anything below changes them, and the destructor sets them
        // back explicitly. The current program, for one, is not covered by the attribute stacks.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActiveTexture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
        // Keeps the loops between one and eight units: a driver reporting 4 gives 4, one reporting
        // 16 gives 8. The destructor must run over the same number, since each unit gets one
        // matrix push.
        textureUnits = std::clamp(textureUnits, 1, 8);

        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        // Counts down so that unit 0 is the active one, for server and client state, when the loop
        // ends.
        for (int unit = textureUnits - 1; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glMatrixMode(GL_TEXTURE);
            // glPushAttrib does not save the contents of matrices, so each unit's texture matrix
            // goes on its own stack.
            glPushMatrix();
            glLoadIdentity();
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            if (unit > 0) {
                glDisable(GL_TEXTURE_2D);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        // With a buffer bound, OpenGL would read the renderer's vertex and index pointers as
        // offsets into that buffer instead of as memory addresses.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // A bound shader program would take the place of the fixed-function drawing the OpenGL 2
        // backend relies on.
        glUseProgram(0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_MULTISAMPLE);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glMatrixMode(GL_MODELVIEW);
    }
    DriverStateIsolation(const DriverStateIsolation&) = delete;
    DriverStateIsolation& operator=(const DriverStateIsolation&) = delete;
    ~DriverStateIsolation() {
        // Pops the one matrix pushed for each unit. This changes the active unit and matrix mode,
        // so it comes before the steps that restore those.
        for (int unit = textureUnits - 1; unit >= 0; --unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
        }
        glPopClientAttrib();
        glPopAttrib();
        glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
        glUseProgram(program);
        glActiveTexture(activeTexture);
        glClientActiveTexture(clientActiveTexture);
        glMatrixMode(matrixMode);
    }

  private:
    GLint activeTexture = GL_TEXTURE0;
    GLint clientActiveTexture = GL_TEXTURE0;
    GLint arrayBuffer = 0;
    GLint elementBuffer = 0;
    GLint program = 0;
    GLint matrixMode = GL_MODELVIEW;
    GLint textureUnits = 1;
};

// Sizes of the labels' texture: rows of labels of up to 24 letters, a few hundred labels in all.
constexpr int LABEL_TEXTURE_WIDTH = 1024;
constexpr int LABEL_TEXTURE_HEIGHT = 512;

// Keeps the texture binding and pixel unpacking as the rest of the program left them.
class TextureUploadScope {
  public:
    // The 2D binding belongs to a texture unit, so unit 0 is made active before its binding is
    // read. The unpack values describe tightly packed rows, each as wide as the uploaded part.
    TextureUploadScope() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    TextureUploadScope(const TextureUploadScope&) = delete;
    TextureUploadScope& operator=(const TextureUploadScope&) = delete;
    ~TextureUploadScope() {
        glPopClientAttrib();
        // Has to happen while unit 0 is still active, since that is the unit the binding was read
        // from; only then is the earlier unit selected again.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
    }

  private:
    GLint activeTexture = GL_TEXTURE0;
    GLint boundTexture = 0;
};

// Texels drawn one for one at whole pixels: nearest filtering gives them as they are.
class CLabelTexture : public LabelTexture {
  public:
    CLabelTexture() {
        const TextureUploadScope scope;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The null pointer reserves the storage without filling it; texels are undefined until
        // upload() writes a part over them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, LABEL_TEXTURE_WIDTH, LABEL_TEXTURE_HEIGHT, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    CLabelTexture(const CLabelTexture&) = delete;
    CLabelTexture& operator=(const CLabelTexture&) = delete;
    ~CLabelTexture() override { glDeleteTextures(1, &name); }

    ImTextureID texture() const override {
        // Widens the name to pointer size; the OpenGL 2 backend casts it back to a texture name
        // when it binds.
        return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name));
    }
    int width() const override { return LABEL_TEXTURE_WIDTH; }
    int height() const override { return LABEL_TEXTURE_HEIGHT; }
    // Only queues the picture and makes no OpenGL call. rgba must hold width * height * 4 bytes,
    // as upload() reads that many: a 10 by 5 part needs 200.
    void put(int x, int y, int width, int height, std::vector<unsigned char> rgba) override {
        waiting.push_back(Upload{x, y, width, height, std::move(rgba)});
    }

    // Before the GUI is drawn: the renderer may hold on to a texture that it is still to draw with, and
    // would have to finish the frame so far before changing it.
    void upload() {
        // Spares frames without new labels the state queries and the rebinding.
        if (waiting.empty()) {
            return;
        }
        const TextureUploadScope scope;
        glBindTexture(GL_TEXTURE_2D, name);
        // Parts go up in the order they were put, so where two overlap the later one wins.
        for (const Upload& part : waiting) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, part.x, part.y, part.width, part.height, GL_RGBA,
                            GL_UNSIGNED_BYTE, part.rgba.data());
        }
        waiting.clear();
    }

  private:
    struct Upload {
        int x;
        int y;
        int width;
        int height;
        std::vector<unsigned char> rgba;
    };
    GLuint name = 0;
    std::vector<Upload> waiting;
};

// Owns the ImGui context and a reference to the device. After shutdown() only drop() may follow,
// because frames need both.
class CIMGUIHandle : public IIMGUIHandle {
  public:
    CIMGUIHandle(IrrlichtDevice* device, CIMGUIEventStorage* storage, const SIMGUISettings& settings)
        : device(device), storage(storage), settings(settings) {
        // Holds a reference so the device outlives the GUI; shutdown() gives it back.
        device->grab();
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name, Dear ImGui neither loads nor saves window layout.
        io.IniFilename = nullptr;
        io.MouseDrawCursor = settings.softwareCursor;
        // KeyMap holds indices into KeysDown, which startGUI fills by Irrlicht key code, so the
        // codes go in directly.
        io.KeyMap[ImGuiKey_Tab] = KEY_TAB;
        io.KeyMap[ImGuiKey_LeftArrow] = KEY_LEFT;
        io.KeyMap[ImGuiKey_RightArrow] = KEY_RIGHT;
        io.KeyMap[ImGuiKey_UpArrow] = KEY_UP;
        io.KeyMap[ImGuiKey_DownArrow] = KEY_DOWN;
        io.KeyMap[ImGuiKey_PageUp] = KEY_PRIOR;
        io.KeyMap[ImGuiKey_PageDown] = KEY_NEXT;
        io.KeyMap[ImGuiKey_Home] = KEY_HOME;
        io.KeyMap[ImGuiKey_End] = KEY_END;
        io.KeyMap[ImGuiKey_Insert] = KEY_INSERT;
        io.KeyMap[ImGuiKey_Delete] = KEY_DELETE;
        io.KeyMap[ImGuiKey_Backspace] = KEY_BACK;
        io.KeyMap[ImGuiKey_Space] = KEY_SPACE;
        io.KeyMap[ImGuiKey_Enter] = KEY_RETURN;
        io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
        io.KeyMap[ImGuiKey_A] = KEY_KEY_A;
        io.KeyMap[ImGuiKey_C] = KEY_KEY_C;
        io.KeyMap[ImGuiKey_V] = KEY_KEY_V;
        io.KeyMap[ImGuiKey_X] = KEY_KEY_X;
        io.KeyMap[ImGuiKey_Y] = KEY_KEY_Y;
        io.KeyMap[ImGuiKey_Z] = KEY_KEY_Z;
        rendersWithOpenGL = device->getVideoDriver() != nullptr &&
                            device->getVideoDriver()->getDriverType() == video::EDT_OPENGL;
        if (rendersWithOpenGL) {
            ImGui_ImplOpenGL2_Init();
            labels = std::make_unique<CLabelTexture>();
        }
        // Without this, the first frame's time step would be counted from zero on the timer.
        lastFrameTime = device->getTimer()->getRealTime();
    }

    ~CIMGUIHandle() override { shutdown(); }

    ImFont* addFontFromFileTTF(const char* fileName, float pixelSize, const ImFontConfig* config,
                               const ImWchar* glyphRanges) override {
        // Dear ImGui stops the program on a missing font file; look first.
        if (!isReadableFile(fileName)) {
            return nullptr;
        }
        return ImGui::GetIO().Fonts->AddFontFromFileTTF(fileName, pixelSize, config, glyphRanges);
    }

    ImFont* addDefaultFont(float pixelSize, const ImFontConfig* config) override {
        // Works on a copy, so the caller's config keeps its own size; with no config, the defaults
        // are used.
        ImFontConfig sized = config ? *config : ImFontConfig();
        sized.SizePixels = pixelSize;
        return ImGui::GetIO().Fonts->AddFontDefault(&sized);
    }

    // Call it after adding fonts. Fetching the pixels builds the atlas, which NewFrame needs even
    // when nothing is drawn; with OpenGL the old font texture is then replaced, so it can be
    // called again.
    void compileFonts() override {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        if (rendersWithOpenGL) {
            ImGui_ImplOpenGL2_DestroyFontsTexture();
            ImGui_ImplOpenGL2_CreateFontsTexture();
        }
    }

    LabelTexture* labelTexture() override { return labels.get(); }

    void startGUI() override {
        ImGuiIO& io = ImGui::GetIO();
        video::IVideoDriver* driver = device->getVideoDriver();
        const core::dimension2du screen = driver->getScreenSize();
        io.DisplaySize = ImVec2(static_cast<float>(screen.Width), static_cast<float>(screen.Height));

        const u32 now = device->getTimer()->getRealTime();
        // The timer counts whole milliseconds: 16 give 0.016 seconds, while two frames within one
        // millisecond give 0, which Dear ImGui rejects, hence the lower bound. The unsigned
        // subtraction stays right when the timer wraps around.
        io.DeltaTime = std::max(static_cast<float>(now - lastFrameTime) / 1000.0f, 0.0001f);
        lastFrameTime = now;

        // Must come before the reads below, which all use the state it sets.
        storage->takeFrameInput();
        io.MousePos = ImVec2(static_cast<float>(storage->mouseX), static_cast<float>(storage->mouseY));
        for (int button = 0; button < CIMGUIEventStorage::BUTTON_COUNT; ++button) {
            io.MouseDown[button] = storage->isButtonDownForFrame(button);
        }
        io.MouseWheel = storage->wheel;
        for (int key = 0; key < KEY_KEY_CODES_COUNT; ++key) {
            io.KeysDown[key] = storage->isKeyDownForFrame(key);
        }
        // Reads keyDown rather than the per-frame state; takeFrameInput lets no modifier change in
        // after the frame's keys, characters or clicks, so this is the state they happened under.
        const auto down = [&](std::initializer_list<EKEY_CODE> keys) {
            return std::any_of(keys.begin(), keys.end(),
                               [&](EKEY_CODE key) { return storage->keyDown[key]; });
        };
        io.KeyCtrl = storage->isCtrlDown();
        io.KeyShift = down({KEY_SHIFT, KEY_LSHIFT, KEY_RSHIFT});
        io.KeyAlt = down({KEY_MENU, KEY_LMENU, KEY_RMENU});
        for (ImWchar character : storage->typedCharacters) {
            io.AddInputCharacter(character);
        }

        if (rendersWithOpenGL) {
            ImGui_ImplOpenGL2_NewFrame();
        }
        ImGui::NewFrame();
    }

    void drawAll() override {
        // Runs without OpenGL too, because it closes the frame that NewFrame opened.
        ImGui::Render();
        if (!rendersWithOpenGL) {
            return;
        }
        labels->upload();
        if (settings.isolateDriverState) {
            // Needs a name: its destructor restores the driver's state at the end of this block,
            // after the draw call.
            DriverStateIsolation isolation;
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        } else {
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        }
    }

    // Can be called twice: the null device marks it as done, so the destructor's call after an
    // explicit one does nothing. The order matters: textures and backend go while the contexts
    // exist, and the device goes last because dropping it may destroy it along with its OpenGL
    // context.
    void shutdown() override {
        if (device == nullptr) {
            return;
        }
        if (rendersWithOpenGL) {
            labels.reset();
            ImGui_ImplOpenGL2_Shutdown();
        }
        ImGui::DestroyContext();
        device->drop();
        device = nullptr;
    }

    // Not reference counted: a single call ends the handle, which must therefore come from new, as
    // in createIMGUI.
    void drop() override { delete this; }

  private:
    IrrlichtDevice* device;
    // Not owned; it must stay alive for as long as startGUI is called.
    CIMGUIEventStorage* storage;
    SIMGUISettings settings;
    bool rendersWithOpenGL = false;
    std::unique_ptr<CLabelTexture> labels;
    u32 lastFrameTime = 0;
};

} // namespace

// The caller owns the result and ends it with drop(). The settings are copied, so they need not
// outlive the call; null means the defaults.
IIMGUIHandle* createIMGUI(IrrlichtDevice* device, CIMGUIEventStorage* storage,
                          const SIMGUISettings* settings) {
    return new CIMGUIHandle(device, storage, settings ? *settings : SIMGUISettings());
}

} // namespace IrrIMGUI
