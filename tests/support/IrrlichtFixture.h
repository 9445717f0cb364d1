#pragma once

// A headless Irrlicht device for scene tests: the software renderer on the console device makes real
// render-target textures and runs the scene manager, picking and projection without a window.

#include <irrlicht.h>

#include <gtest/gtest.h>

class IrrlichtFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        irr::SIrrlichtCreationParameters params;
        params.DeviceType = irr::EIDT_CONSOLE;
        params.DriverType = driverType();
        params.WindowSize = irr::core::dimension2du(1080, 603);
        params.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(params);
        ASSERT_NE(device, nullptr);
        driver = device->getVideoDriver();
        smgr = device->getSceneManager();
    }
    void TearDown() override {
        if (device) {
            device->drop();
        }
    }
    virtual irr::video::E_DRIVER_TYPE driverType() const { return irr::video::EDT_BURNINGSVIDEO; }

    irr::IrrlichtDevice* device = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::scene::ISceneManager* smgr = nullptr;
};
