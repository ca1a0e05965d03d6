// The UTF-8 conversions of String that the data-file and protocol code use for text.
#pragma once

class String;

class UTF8 {
public:
    // Replaces s's text with the decoding of length bytes: one to three bytes per character, continuation
    // bits untested; never reads beyond length bytes (a sequence cut off by the end gives U+FFFD).
    static void fromUTF8(String& s, const unsigned char* bytes, int length);
    // Stores a new buffer (global allocator, no terminator, owned by the caller) with s's UTF-8 form
    // through out and returns its length; each UTF-16 unit is encoded on its own.
    static int toUTF8(const String& s, unsigned char*& out);
};
