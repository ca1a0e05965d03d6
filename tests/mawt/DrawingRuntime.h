// Test fixture for drawing: a started runtime with the toolkit, a headless screen of a chosen depth and a
// captured log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mawt/Toolkit.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"
#include "support/TempDir.h"

class DrawingRuntimeTest : public ::testing::Test {
protected:
    // The screen's depth for the test; 16 unless a test changes it before SetUp.
    explicit DrawingRuntimeTest(int screenDepth = 16) : screenDepth(screenDepth) {}

    void SetUp() override
    {
        plat::setDeviceRoot(root.path());
        plat::Display::reset(plat::DisplayConfig{480, 640, screenDepth, 192});
        System::init();
        Toolkit::init(0);
        logSink = new ByteArrayOutputStream;
        new Log(logSink); // installs itself as the process log, which owns it
    }
    void TearDown() override
    {
        Toolkit::deinit();
        System::deinit();
        plat::setDeviceRoot("");
    }

    std::string logText() const
    {
        return std::string(reinterpret_cast<const char*>(logSink->getBuffer()), logSink->size());
    }

    int screenDepth;
    TempDir root;
    ByteArrayOutputStream* logSink = nullptr;
};
