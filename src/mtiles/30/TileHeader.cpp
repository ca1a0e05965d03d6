// Reading the fields of a tile header value.
#include "mtiles/30/TileHeader.h"

#include <cstdint>

#include "mbase/String.h"

namespace {

// The numeric field a letter names (0 to 6 for x, y, z, i, o, l, d), or -1.
int fieldOf(MCHAR c) {
    switch (c) {
    case u'x': return 0;
    case u'y': return 1;
    case u'z': return 2;
    case u'i': return 3;
    case u'o': return 4;
    case u'l': return 5;
    case u'd': return 6;
    default: return -1;
    }
}

// Reads the run of digits and "-" starting at at (at most up to end) into out, leaving at after it: false when
// the run does not fit an int.
bool numberRun(const MCHAR* chars, int end, int& at, int& out) {
    int64_t v = 0;
    bool negative = false;
    for (; at < end; at++) {
        MCHAR c = chars[at];
        if (c == u'-') {
            negative = true;
        } else if (c >= u'0' && c <= u'9') {
            v = v * 10 + (c - u'0');
            if (v > static_cast<int64_t>(INT32_MAX) + 1)
                return false;
        } else {
            break;
        }
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The text of the field starting at at (its letter and "<") up to the next ">", or null.
String* textField(const String& value, int at) {
    if (at < 0)
        return nullptr;
    int from = at + 2;
    int end = value.indexOf(u'>', from);
    if (end < 0)
        return nullptr;
    return value.newSubstring(from, end);
}

} // namespace

TileHeader::~TileHeader() {
    clearTexts();
}

void TileHeader::clearTexts() {
    delete pText;
    delete credit;
    pText = nullptr;
    credit = nullptr;
}

bool TileHeader::parse(const String& value) {
    clearTexts();
    const MCHAR* chars = value.getBuffer();
    int length = value.length();
    int* fields[] = {&x, &y, &z, &i, &o, &l, &d};
    bool seen[] = {false, false, false, false, false, false, false};
    for (int* field : fields)
        *field = 0;
    // One pass up to the first "<": each letter's first occurrence reads the run after it. A run holds no
    // letters and stops at "<", so the pass misses no first occurrence.
    int end = 0;
    while (end < length && chars[end] != u'<') {
        int f = fieldOf(chars[end++]);
        if (f < 0 || seen[f])
            continue;
        seen[f] = true;
        if (!numberRun(chars, length, end, *fields[f]))
            return false;
    }
    // One scan finds the first "p<" and "c<"; neither can start before the letter ahead of the first "<".
    int pAt = -1;
    int cAt = -1;
    int last = length - 1;
    for (int at = end > 0 ? end - 1 : 0; at < last && (pAt < 0 || cAt < 0); at++) {
        if (chars[at + 1] != u'<')
            continue;
        if (chars[at] == u'p' && pAt < 0)
            pAt = at;
        else if (chars[at] == u'c' && cAt < 0)
            cAt = at;
    }
    pText = textField(value, pAt);
    credit = textField(value, cAt);
    return true;
}

String* TileHeader::takePText() {
    String* t = pText;
    pText = nullptr;
    return t;
}

String* TileHeader::takeCredit() {
    String* t = credit;
    credit = nullptr;
    return t;
}
