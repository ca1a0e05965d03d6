// Reading the fields of a tile header value.
#include "mtiles/30/TileHeader.h"

#include <cstdint>

#include "mbase/String.h"

namespace {

// The numeric field of letter in the first end characters of value: false when its run does not fit an int.
bool numberField(const MCHAR* chars, int end, MCHAR letter, int& out) {
    out = 0;
    int at = 0;
    while (at < end && chars[at] != letter)
        at++;
    if (at == end)
        return true;
    int64_t v = 0;
    bool negative = false;
    for (at++; at < end; at++) {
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

// The text of the field "<name><" up to the next ">", or null.
String* textField(const String& value, const MCHAR* name) {
    int at = value.indexOf(name, 0);
    if (at < 0)
        return nullptr;
    int from = at + 2;
    int end = value.indexOf(u'>', from);
    if (end < 0)
        return nullptr;
    return new String(value.substring(from, end));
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
    int end = value.indexOf(u'<', 0);
    if (end < 0)
        end = value.length();
    if (!numberField(chars, end, u'x', x) || !numberField(chars, end, u'y', y) || !numberField(chars, end, u'z', z) ||
        !numberField(chars, end, u'i', i) || !numberField(chars, end, u'o', o) || !numberField(chars, end, u'l', l) ||
        !numberField(chars, end, u'd', d))
        return false;
    pText = textField(value, u"p<");
    credit = textField(value, u"c<");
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
