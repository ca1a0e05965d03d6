// fuzz-libs: peloxmc mbase platform
// Fuzz target: a keypad input's history file from arbitrary bytes. The entries read never take more bytes than the
// file has nor outnumber its count, hold no 0 character, and reading just the bytes they took gives them again.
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
    // The bytes the entries took, by their stored lengths: a stored 0 character is left out of its entry (a
    // String holds none), so an entry may be shorter than it was stored.
    uint64_t taken = entries.isEmpty() ? 0 : 4;
    for (int i = 0; i < entries.size(); ++i) {
        if (taken + 4 > size)
            std::abort();
        const uint8_t* stored = data + taken;
        const uint64_t chars = uint64_t(stored[0]) | uint64_t(stored[1]) << 8 | uint64_t(stored[2]) << 16 |
                               uint64_t(stored[3]) << 24;
        const String* entry = static_cast<const String*>(entries.elementAt(i));
        if (static_cast<uint64_t>(entry->length()) > chars || entry->indexOf(static_cast<MCHAR>(0)) >= 0)
            std::abort();
        taken += 4 + 2 * chars;
        if (taken > size)
            std::abort();
    }
    if (static_cast<uint64_t>(entries.size()) > count)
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
