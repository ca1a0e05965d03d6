// Test helpers for the network package: a started runtime and network context, a captured log, text helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mnet/MNET.h"
#include "support/LoggedRuntimeTest.h"

// Starts the runtime and the network context for each test, with the process log kept in memory.
class NetTest : public LoggedRuntimeTest {
protected:
    void startPackages() override { MNET::init(); }
    void stopPackages() override { MNET::deinit(); }
};

// The characters of s, each narrowed to one byte (the tests use ASCII).
inline std::string narrow(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += static_cast<char>(s.charAt(i));
    return out;
}

inline std::string messageOf(const Exception* e) {
    return e ? narrow(e->getMessage()) : std::string("(no error)");
}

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
