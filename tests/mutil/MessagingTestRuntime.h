// Test helpers for messaging: a started runtime with toolkit and utility context, a captured log, and a
// UI message loop that the test pumps itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "mawt/Toolkit.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "support/TempDir.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"

class MessagingRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion writes its stack-trace report below the device root.
        plat::setDeviceRoot(root.path());
        plat::resetWindowSystem();
        System::init();
        UtilContext::create();
        Toolkit::init(0);
        logSink = new ByteArrayOutputStream;
        new Log(logSink);  // installs itself as the process log, which owns it
    }
    void TearDown() override {
        Toolkit::deinit();
        UtilContext::destroy();
        System::deinit();
        plat::resetWindowSystem();
        plat::TestClock::clear();
        plat::setDeviceRoot("");
    }

    std::string logText() const {
        return std::string(reinterpret_cast<const char*>(logSink->getBuffer()), logSink->size());
    }

    // The frame window whose procedure runs the toolkit's posted call-backs, as a frame's peer does.
    static MWORD frameProc(plat::WindowHandle w, uint32_t m, MUWORD wParam, MWORD lParam) {
        if (m == MSG_INVOKE_LATER) {
            reinterpret_cast<void (*)(MWORD)>(wParam)(lParam);
            return 0;
        }
        return plat::defaultWindowProc(w, m, wParam, lParam);
    }
    plat::WindowHandle createFrame() {
        plat::WindowHandle frame = plat::createWindow(u"MAWTFrame", u"frame", 0, 0, 0, 480, 640, 0, 0);
        plat::setWindowProc(frame, frameProc);
        return frame;
    }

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

    TempDir root;
    ByteArrayOutputStream* logSink = nullptr;
};

// A failed assertion ends the process with code 3; with the default log its line goes to standard error.
#define EXPECT_ASSERTION(statement, text) \
    EXPECT_EXIT(                          \
        {                                 \
            Log::setLog(nullptr);         \
            statement;                    \
        },                                \
        ::testing::ExitedWithCode(3), text)
