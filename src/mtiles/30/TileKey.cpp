// Tile keys and their key texts.
#include "mtiles/30/TileKey.h"

#include <cstdint>

#include "mbase/String.h"

TileKey::~TileKey() {
    delete text;
}

const String& TileKey::keyText() {
    if (!text) {
        text = new String;
        buildKeyText(*text, x, y, z);
    }
    return *text;
}

namespace {

// Writes n in decimal at p; answers the position after the last digit.
MCHAR* putDecimal(MCHAR* p, int n) {
    // In unsigned arithmetic, so that the smallest int has its digits too.
    uint32_t v = static_cast<uint32_t>(n);
    if (n < 0) {
        *p++ = u'-';
        v = 0u - v;
    }
    MCHAR digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<MCHAR>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (count > 0)
        *p++ = digits[--count];
    return p;
}

} // namespace

void TileKey::buildKeyText(String& out, int x, int y, int z) {
    // Built in place: every lookup of a tile builds one.
    MCHAR chars[3 * 11 + 3];
    MCHAR* p = putDecimal(chars, z);
    *p++ = u'_';
    p = putDecimal(p, x);
    *p++ = u'_';
    p = putDecimal(p, y);
    *p = 0;
    out.clear();
    out.append(chars);
}
