// fuzz-libs: peloxmc mbase platform
// Fuzz target: a keypad input's history file from arbitrary bytes. The entries read never take more bytes than the
// file has nor outnumber its count, and reading just the bytes they took gives them again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/HistoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(HistoryFile::MAX_BYTES))
        return 0;
    // An exact-size copy, so that a read past the input shows.
    std::vector<uint8_t> bytes(data, data + size);
    Vector entries(4);
    HistoryFile::parse(bytes.data(), static_cast<int>(size), entries);
    const uint64_t count = size >= 4 ? (uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 |
                                        uint64_t(data[3]) << 24)
                                     : 0;
    uint64_t taken = entries.isEmpty() ? 0 : 4;
    for (int i = 0; i < entries.size(); ++i)
        taken += 4 + 2 * static_cast<uint64_t>(static_cast<const String*>(entries.elementAt(i))->length());
    if (taken > size || static_cast<uint64_t>(entries.size()) > count)
        std::abort();
    Vector again(4);
    HistoryFile::parse(bytes.data(), static_cast<int>(taken), again);
    if (again.size() != entries.size())
        std::abort();
    for (int i = 0; i < entries.size(); ++i)
        if (!static_cast<const String*>(again.elementAt(i))->equals(entries.elementAt(i)))
            std::abort();
    entries.removeAllElements(true);
    again.removeAllElements(true);
    return 0;
}
