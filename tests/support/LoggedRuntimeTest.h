// Test fixture base: a started runtime below a temporary device root, with the process log kept in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbase/ByteArrayOutputStream.h"
#include "mbase/GlobalContext.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "platform/fs/DevicePath.h"
#include "support/TempDir.h"

// Packages a fixture starts go in startPackages (after the runtime, before the log is captured) and end in
// stopPackages (before the runtime ends).
class LoggedRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion writes its stack-trace report below the device root.
        plat::setDeviceRoot(root.path());
        System::init();
        startPackages();
        logSink = new ByteArrayOutputStream;
        new Log(logSink); // installs itself as the process log, which owns it
    }
    void TearDown() override
    {
        stopPackages();
        System::deinit();
        plat::setDeviceRoot("");
    }
    virtual void startPackages() {}
    virtual void stopPackages() {}

    // Taken under the lock the log writes under, so threads may still be logging.
    std::string logText() const
    {
        GlobalContext* context = GlobalContext::getInstance();
        if (context)
            context->globalLock.lock();
        std::string text(reinterpret_cast<const char*>(logSink->getBuffer()), static_cast<size_t>(logSink->size()));
        if (context)
            context->globalLock.unlock();
        return text;
    }

    // What the runtime's global slots hold, in slot order: a package's hooks that change nothing leave it as it was.
    static std::vector<Singleton*> globalSlots()
    {
        std::vector<Singleton*> all;
        for (int n = GlobalContext::FIRST_SLOT; n <= GlobalContext::LAST_SLOT; ++n)
            all.push_back(GlobalContext::getSlot(n));
        return all;
    }

    TempDir root;
    ByteArrayOutputStream* logSink = nullptr;
};
