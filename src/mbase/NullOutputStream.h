// The sink of the default log: every operation does nothing.
#pragma once

#include "mbase/OutputStream.h"

class NullOutputStream : public OutputStream {
public:
    void write(int b, Exception*& err) override {}
    void flush(Exception*& err) override {}
    void close(Exception*& err) override {}
    void dispose(Exception*& err) override {}
};
