// Test helpers for the network package: a started runtime and network context, a captured log, text helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/MNET.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

// Starts the runtime and the network context for each test, with the process log kept in memory.
class NetTest : public LoggedRuntimeTest {
protected:
    void startPackages() override { MNET::init(); }
    void stopPackages() override { MNET::deinit(); }
};

// Reads a stream to its end; errors stay in err.
inline std::string drain(InputStream* in, Exception*& err) {
    std::string out;
    unsigned char buf[4096];
    for (;;) {
        int n = in->read(buf, 0, sizeof buf, err);
        if (n <= 0 || err)
            break;
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
}
