// Collects bytes as characters and hands each line, or each 512 characters, to the system debug output.
#include "mbase/DebugOutputStream.h"

#include "platform/os/DebugOutput.h"

void DebugOutputStream::write(int b, Exception*&) {
    const MCHAR c = static_cast<MCHAR>(b & 0xFF);
    buffer[count++] = c;
    if (count < kPassAt && c != u'\n') return;
    buffer[count] = 0;
    plat::debugOutput(buffer);
    count = 0;
}
