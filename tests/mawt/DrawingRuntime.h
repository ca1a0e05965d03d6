// Test fixture for drawing: a started runtime with the toolkit, a headless screen of a chosen depth and a
// captured log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mawt/Toolkit.h"
#include "platform/display/Display.h"
#include "support/LoggedRuntimeTest.h"

class DrawingRuntimeTest : public LoggedRuntimeTest {
protected:
    // The screen's depth for the test; 16 unless a test changes it before SetUp.
    explicit DrawingRuntimeTest(int screenDepth = 16) : screenDepth(screenDepth) {}

    void SetUp() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, screenDepth, 192});
        LoggedRuntimeTest::SetUp();
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override { Toolkit::deinit(); }

    int screenDepth;
};
