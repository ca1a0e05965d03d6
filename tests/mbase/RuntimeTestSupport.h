// Test helpers for the runtime: a started runtime per test and a process log captured in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "platform/os/Clock.h"
#include "support/DeviceRootScope.h"

// Starts the runtime for each test below a temporary device root (where a failed assertion writes its
// report) and ends it afterwards; the test clock is released either way.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { System::init(); }
    void TearDown() override {
        System::deinit();
        plat::TestClock::clear();
    }
    DeviceRootScope root;
};

// A thread named "W" whose body polls the stop flag, as worker threads do.
class Worker : public Thread {
public:
    Worker() : Thread(String("W")) {}
    void run() override {
        while (!isStopRequested()) Thread::sleep(1);
    }
};

// Installs a log whose lines are kept in memory (the log owns the sink; the capture only reads it).
class LogCapture {
public:
    LogCapture() : sink(new ByteArrayOutputStream), log(new Log(sink)) {}

    std::string text() const { return std::string(reinterpret_cast<const char*>(sink->getBuffer()), sink->size()); }

    ByteArrayOutputStream* sink;
    Log* log;
};
