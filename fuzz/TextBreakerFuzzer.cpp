// fuzz-libs: peloxmc mbase platform
// Fuzz target: TextBreaker over arbitrary texts, widths, delimiter sets and separators. Without a separator the
// split lines put together give the text back and none is wider than the width (at least 1), but for a character
// made of a pair of units, which a width of 1 takes whole; the broken text
// keeps every character but blanks, tabs and the line feeds it puts in, and its line count matches its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mbase/Character.h"
#include "mbase/String.h"
#include "peloxmc/TextBreaker.h"

namespace {

String withoutBlanks(const String& text, bool lineFeedsToo) {
    String out;
    for (int i = 0; i < text.length(); ++i) {
        const MCHAR c = text[i];
        if (c == u' ' || c == u'\t' || (lineFeedsToo && c == u'\n')) continue;
        out.append(c);
    }
    return out;
}

// A pair of units that makes one character is never cut in two, so at a width of 1 it is a line of its own.
bool isLonePair(const String& line) {
    return line.length() == 2 && Character::isHighSurrogate(line[0]) && Character::isLowSurrogate(line[1]);
}

void deleteLines(Vector* lines) {
    if (!lines) return;
    lines->removeAllElements(true);
    delete lines;
}

void checkSplit(TextBreaker& breaker, const String& text, const String* separator) {
    Vector* lines = breaker.split(&text, separator);
    if ((lines == nullptr) != (text.length() == 0)) std::abort();
    if (lines && !separator) {
        const int width = breaker.getMaxLineLength() > 0 ? breaker.getMaxLineLength() : 1;
        String joined;
        for (int i = 0; i < lines->size(); ++i) {
            const String* line = static_cast<String*>(lines->elementAt(i));
            if (line->length() > width && !(width == 1 && isLonePair(*line))) std::abort();
            joined.append(*line);
        }
        if (!joined.equals(&text)) std::abort();
    }
    deleteLines(lines);
    deleteLines(breaker.splitLines(&text, separator));
}

void checkBreak(TextBreaker& breaker, const String& text, const String* separator) {
    int count = 0;
    std::unique_ptr<String> out(breaker.breakText(&text, count, separator));
    int feeds = 0;
    for (int i = 0; i < out->length(); ++i) feeds += (*out)[i] == u'\n';
    if (separator || text.indexOf(u'\n') >= 0) return;
    if (count != feeds + 1) std::abort();
    const String kept = withoutBlanks(text, false);
    if (!withoutBlanks(*out, true).equals(&kept)) std::abort();
}

}  // namespace

// Byte 0 is the width (signed); byte 1 holds the delimiter count (low nibble, 0: the default set) and the
// separator length (high nibble, 0: none). The rest is UTF-8: the delimiters, the separator, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 12) return 0;
    const int width = static_cast<int8_t>(data[0]);
    const int delimiterCount = data[1] & 15;
    const int separatorLength = data[1] >> 4;
    const int length = static_cast<int>(size - 2);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length > 0 ? length : 1]);
    if (length > 0) std::memcpy(exact.get(), data + 2, length);
    String all;
    all.fromUTF8(exact.get(), length);

    int at = 0;
    std::unique_ptr<String> delimiters;
    if (delimiterCount > 0) {
        const int end = at + delimiterCount < all.length() ? at + delimiterCount : all.length();
        delimiters.reset(all.newSubstring(at, end));
        at = end;
    }
    std::unique_ptr<String> separator;
    if (separatorLength > 0) {
        const int end = at + separatorLength < all.length() ? at + separatorLength : all.length();
        separator.reset(all.newSubstring(at, end));
        at = end;
    }
    const String text = all.substring(at);

    TextBreaker breaker(width, delimiters.get());
    checkSplit(breaker, text, separator.get());
    checkBreak(breaker, text, separator.get());

    String rest(text);
    int taken = 0;
    while (String* chunk = breaker.takeChunk(&rest)) {
        taken += chunk->length();
        const bool empty = chunk->length() == 0;
        delete chunk;
        if (empty) std::abort();
    }
    if (taken != text.length()) std::abort();
    for (int from = -1; from <= text.length(); ++from) {
        const int next = breaker.nextBreak(&text, from);
        if (next < 0 || next > text.length() || (next != 0 && next <= from)) std::abort();
    }
    return 0;
}
