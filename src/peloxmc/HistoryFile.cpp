// The small file in the user folder that keeps a keypad input's earlier entries.
#include "peloxmc/HistoryFile.h"

#include <cstdint>

#include "mbase/Exception.h"
#include "mbase/OutputStream.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mbase/WholeFile.h"

namespace {

// Stores a list of strings in a small binary file and reads it back. The layout is a 32-bit count,
// then for each entry a 32-bit length in characters and two bytes per character, all low byte
// first. save drops empty and repeated neighbouring entries while writing; load reads the whole
// file into a buffer and lets parse rebuild the list from it.
uint32_t readLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLE32(OutputStream* out, uint32_t v, Exception*& err)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out->write(bytes, 4, err);
}

} // namespace

// Appends to the list without clearing it. Entries read before a damaged one are kept.
void HistoryFile::parse(const unsigned char* bytes, int length, Vector& into)
{
    if (length < 4)
        return;
    const uint32_t count = readLE32(bytes);
    int at = 4;
    // The count may promise more than the file holds (or be damaged): the bytes bound the loop too.
    for (uint32_t i = 0; i < count && length - at >= 4; ++i) {
        const uint32_t chars = readLE32(bytes + at);
        at += 4;
        // Dividing the remaining bytes avoids the overflow that doubling chars could cause. With
        // 10 bytes left, 5 characters fit and a length of 6 ends the parse.
        if (chars > static_cast<uint32_t>(length - at) / 2)
            return;
        String* entry = new String;
        for (uint32_t c = 0; c < chars; ++c, at += 2)
            entry->append(static_cast<MCHAR>(bytes[at] | bytes[at + 1] << 8));
        into.addElement(entry);
    }
}

void HistoryFile::load(const String& path, Vector& into, Exception*& err)
{
    unsigned char* bytes = new unsigned char[MAX_BYTES];
    Exception* error = nullptr;
    const int length = WholeFile::readAtMost(path, bytes, MAX_BYTES, error);
    if (error) {
        delete[] bytes;
        err = error;
        return;
    }
    // Cleared only after the read succeeded, so a failed load leaves the caller's list as it was.
    into.removeAllElements(true);
    parse(bytes, length, into);
    delete[] bytes;
}

void HistoryFile::save(const String& path, const Vector& entries, Exception*& err)
{
    WholeFile::write(
        path,
        [&entries](OutputStream* out, Exception*& error) {
            // Counts the skipped entries too, so it is an upper limit. For "A", "", "A" it says 3
            // while one entry follows, and parse stops at the end of the bytes.
            writeLE32(out, static_cast<uint32_t>(entries.size()), error);
            const String* previous = nullptr;
            for (int i = 0; i < entries.size() && !error; ++i) {
                const String* entry = static_cast<const String*>(entries.elementAt(i));
                // Compares with the last entry written, so an empty one between two equal entries
                // does not separate them; "A", "B", "A" is written in full.
                if (entry->length() == 0 || (previous && previous->equals(entry)))
                    continue;
                previous = entry;
                writeLE32(out, static_cast<uint32_t>(entry->length()), error);
                for (int c = 0; c < entry->length() && !error; ++c) {
                    const MCHAR ch = entry->charAt(c);
                    const unsigned char pair[2] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8)};
                    out->write(pair, 2, error);
                }
            }
        },
        err);
}
