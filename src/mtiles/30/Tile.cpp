// Tiles: owned bytes and texts, lazy decoding with memory accounting, and atomic reference counts.
#include "mtiles/30/Tile.h"

#include <cstring>

#include "mawt/Image.h"
#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mtiles/30/TileClassIds.h"
#include "mtiles/30/TileKey.h"
#include "mtiles/30/TileMemoryMonitor.h"

Tile::Tile(TileKey* key) : key(key) {
    // Built now, while one thread owns the tile: afterwards every thread only reads it.
    key->keyText();
}

Tile::~Tile() {
    if (monitor)
        monitor->add(-memorySize());
    delete key;
    mbaseFree(data);
    delete pText;
    delete credit;
    delete image;
}

bool Tile::instanceof(int classId) const {
    return classId == OID_TILE || Object::instanceof(classId);
}

int Tile::addRef(bool add) {
    return add ? references.fetch_add(1) + 1 : references.fetch_sub(1) - 1;
}

int Tile::getX() const {
    return key->x;
}

int Tile::getY() const {
    return key->y;
}

int Tile::getZ() const {
    return key->z;
}

const String& Tile::keyText() const {
    return *key->text;
}

void Tile::setData(uint8_t* block, int length) {
    mbaseFree(data);
    data = block;
    dataLength = block ? length : 0;
    if (monitor)
        monitor->add(dataLength);
}

void Tile::appendData(const uint8_t* bytes, int n) {
    if (n <= 0)
        return;
    uint8_t* grown = static_cast<uint8_t*>(mbaseMalloc(static_cast<size_t>(dataLength) + n));
    if (dataLength > 0)
        std::memcpy(grown, data, dataLength);
    std::memcpy(grown + dataLength, bytes, n);
    mbaseFree(data);
    data = grown;
    dataLength += n;
    if (monitor)
        monitor->add(n);
}

void Tile::setPText(String* text) {
    if (text == pText)
        return;
    delete pText;
    pText = text;
}

void Tile::setCredit(String* text) {
    if (text == credit)
        return;
    delete credit;
    credit = text;
}

Image* Tile::getImage(int64_t now) {
    if (!image) {
        Exception* error = nullptr;
        Image* decoded = Image::createImage(data, dataLength, 0, error);
        if (error) {
            Log::getLog()->log(error->getMessage(), 4);
            delete error;
            delete decoded;
            decoded = nullptr;
        }
        image = decoded;
        if (image && monitor)
            monitor->add(imageBytes());
    }
    lastUse = now;
    return image;
}

void Tile::releaseImage() {
    if (!image)
        return;
    int bytes = imageBytes();
    delete image;
    image = nullptr;
    if (monitor)
        monitor->add(-bytes);
}

int Tile::imageBytes() const {
    return image ? image->getWidth() * image->getHeight() * 2 : 0;
}

int Tile::memorySize() const {
    return dataLength + imageBytes();
}

void Tile::setMonitor(TileMemoryMonitor* m) {
    if (m != monitor && m)
        m->add(memorySize());
    monitor = m;
}
