#include "app/Application.h"

#include "app/Theme.h"

#include <irrlicht.h>

#include <cstdio>
#include <iostream>

using namespace irr;

void computeScreenMetrics(FrameValues& frame, unsigned width, unsigned height) {
    frame.screenWidth = static_cast<float>(width);
    frame.screenHeight = static_cast<float>(height);
    frame.buttonWidth = frame.screenWidth / 7.2f;
    frame.buttonHeight = frame.screenHeight / 12.6f;
    frame.buttonGap = (frame.screenWidth - 6.0f * frame.buttonWidth) / 7.0f;
}

std::wstring frameRateCaption(const wchar_t* driverName, int fps) {
    return std::wstring(L"Varnok Engine [") + driverName + L"] fps: " + std::to_wstring(fps);
}

Application::Application() : organisation(std::make_unique<Organisation>()) {}

Application::~Application() = default;

int Application::run() {
    if (!startUp()) {
        return 1;
    }
    while (device->run()) {
        runFrame();
    }
    shutDown();
    return 0;
}

bool Application::startUp() {
    receiver = std::make_unique<IrrIMGUI::CIMGUIEventReceiver>();

    SIrrlichtCreationParameters params;
    params.DeviceType = EIDT_BEST;
    params.DriverType = video::EDT_OPENGL;
    params.WindowSize = core::dimension2du(1080, 603);
    params.Bits = 32;
    params.ZBufferBits = 16;
    params.Fullscreen = false;
    params.Stencilbuffer = true;
    params.Vsync = false;
    params.AntiAlias = 16;
    params.HandleSRGB = false;
    params.WithAlphaChannel = false;
    params.IgnoreInput = false;
    params.Stereobuffer = false;
    params.HighPrecisionFPU = false;
    params.DriverMultithreaded = false;
    params.Doublebuffer = true;
    params.EventReceiver = receiver.get();
    params.WindowId = nullptr;
    params.LoggingLevel = ELL_INFORMATION;
    params.DisplayAdapter = 0;
    params.UsePerformanceTimer = true;
    device = createDeviceEx(params);
    if (device == nullptr) {
        receiver.reset();
        return false;
    }
    device->setWindowCaption(L"Varnok");
    device->setResizable(true);

    IrrIMGUI::SIMGUISettings settings;
    gui = IrrIMGUI::createIMGUI(device, receiver.get(), &settings);
    applyTheme(ImGui::GetStyle());
    std::vector<std::string> fontNotices;
    panelFont = loadFonts(*gui, FontFiles(), fontNotices);

    driver = device->getVideoDriver();
    driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
    sceneManager = device->getSceneManager();
    collisionManager = sceneManager->getSceneCollisionManager();

    textures = createColourTextures(driver);

    camera = sceneManager->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100),
                                              -1, true);
    camera->setIsDebugObject(true);
    camera->setPosition(core::vector3df(-900.0f, 100.0f, orbit.radius));
    camera->setAspectRatio(16.0f / 9.0f);
    camera->setFarValue(40000.0f);
    originNode = sceneManager->addEmptySceneNode(nullptr, -1);
    camera->setTarget(originNode->getAbsolutePosition());

    frame.lastFps = -1;

    organisation->load("nodes.txt", "nodesD.txt");
    for (const std::string& message : organisation->messages) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    for (const std::string& notice : fontNotices) {
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
    welcomePanel.warnings = organisation->messages;
    welcomePanel.warnings.insert(welcomePanel.warnings.end(), fontNotices.begin(), fontNotices.end());

    orbit.centre = originNode->getAbsolutePosition();
    welcomePanel.open = true;
    return true;
}

void Application::runFrame() {
    const core::dimension2du screen = driver->getScreenSize();
    computeScreenMetrics(frame, screen.Width, screen.Height);

    driver->beginScene(true, true, video::SColor(0xff00000f));
    sceneManager->drawAll();

    frame.cameraPosition = camera->getAbsolutePosition();
    frame.cameraDistance = frame.cameraPosition.getDistanceFrom(orbit.centre);

    gui->startGUI();
    ImGui::PushFont(panelFont);
    const ImVec2 mouse = ImGui::GetMousePos();
    frame.mouseMoved =
        static_cast<int>(mouse.x) != frame.prevMouseX || static_cast<int>(mouse.y) != frame.prevMouseY;

    drawWelcomeWindow(welcomePanel);

    frame.prevMouseX = static_cast<int>(mouse.x);
    frame.prevMouseY = static_cast<int>(mouse.y);
    camera->setTarget(orbit.centre);
    camera->setPosition(frame.cameraPosition);

    ImGui::PopFont();
    gui->drawAll();
    driver->endScene();
    updateCaption();
}

void Application::updateCaption() {
    const int fps = driver->getFPS();
    if (fps == frame.lastFps) {
        return;
    }
    device->setWindowCaption(frameRateCaption(driver->getName(), fps).c_str());
    frame.lastFps = fps;
}

void Application::shutDown() {
    gui->shutdown();
    gui->drop();
    gui = nullptr;
    device->drop();
    device = nullptr;
    organisation.reset();
    receiver.reset();
}
