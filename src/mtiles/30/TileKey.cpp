// Tile keys and their key texts.
#include "mtiles/30/TileKey.h"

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

void TileKey::buildKeyText(String& out, int x, int y, int z) {
    out.clear();
    out.append(z).append(u'_').append(x).append(u'_').append(y);
}
