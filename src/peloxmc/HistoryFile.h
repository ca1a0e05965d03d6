// The small file in the user folder that keeps a keypad input's earlier entries: a count, then per entry its length
// in characters and its UTF-16 characters, every integer 32-bit little-endian.
#pragma once

class Exception;
class String;
class Vector;

class HistoryFile {
public:
    // The most bytes read of a history file: a file beyond it is read as far as it goes.
    static constexpr int MAX_BYTES = 1 << 20;

    // Replaces the Strings of into (owned) with the entries of the file at path. Entries that cannot be read whole
    // are left out. When the file cannot be opened or read, err receives the error and into is left as it was.
    static void load(const String& path, Vector& into, Exception*& err);
    // Appends to into (new Strings) the entries of length bytes of a history file; an entry whose length or
    // characters run past the end ends the reading.
    static void parse(const unsigned char* bytes, int length, Vector& into);
    // Writes the Strings of entries to the file at path, replacing it: the count of entries, then each entry that is
    // neither empty nor equal to the one written just before it. On failure err receives the error and the old file
    // stays.
    static void save(const String& path, const Vector& entries, Exception*& err);
};
