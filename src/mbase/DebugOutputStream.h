// Log sink that hands each line (or each 512 characters) to the system debug output.
#pragma once

#include "mbase/OutputStream.h"
#include "platform/PlatformTypes.h"

class DebugOutputStream : public OutputStream {
public:
    static constexpr int kPassAt = 512;

    // Stores b as a character; passes the buffered text on at a line feed or the 512th character.
    void write(int b, Exception*& err) override;
    // A partial line waits for its line feed: flush, close and dispose do nothing.
    void flush(Exception*& err) override {}
    void close(Exception*& err) override {}
    void dispose(Exception*& err) override {}

private:
    MCHAR buffer[1024];
    int count = 0;
};
