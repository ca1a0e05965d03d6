// Test helpers for messaging: a started runtime with toolkit and utility context, a captured log, and a
// UI message loop that the test pumps itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "mawt/Toolkit.h"
#include "mutil/UtilContext.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "support/LoggedRuntimeTest.h"
#include "support/ToolkitFrame.h"

class MessagingRuntimeTest : public LoggedRuntimeTest {
protected:
    void SetUp() override {
        plat::resetWindowSystem();
        LoggedRuntimeTest::SetUp();
    }
    void TearDown() override {
        LoggedRuntimeTest::TearDown();
        plat::resetWindowSystem();
        plat::TestClock::clear();
    }
    void startPackages() override {
        UtilContext::create();
        Toolkit::init(0);
    }
    void stopPackages() override {
        Toolkit::deinit();
        UtilContext::destroy();
    }

    plat::WindowHandle createFrame() { return ToolkitFrame::create(u"frame"); }

    // Dispatches everything queued; answers the number of messages dispatched.
    static int pumpOnce() {
        plat::Message m;
        int n = 0;
        while (plat::peekMessage(m, 0, plat::PEEK_REMOVE)) {
            if (m.message == 18) break;  // quit
            plat::translateMessage(m);
            plat::dispatchMessage(m);
            ++n;
        }
        return n;
    }
    // Pumps the loop until done() holds; gives up after a bound that a passing run never nears.
    static bool pumpUntil(const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            if (pumpOnce() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits (without pumping) until done() holds, with the same bound.
    static bool waitUntil(const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

};

// A failed assertion ends the process with code 3; with the default log its line goes to standard error.
#define EXPECT_ASSERTION(statement, text) \
    EXPECT_EXIT(                          \
        {                                 \
            Log::setLog(nullptr);         \
            statement;                    \
        },                                \
        ::testing::ExitedWithCode(3), text)
