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

// Owns a tile's encoded bytes and decodes them into an image on demand, which can be released and
// decoded again while the bytes stay. Changes in size are reported to the attached monitor as
// differences, so code that alters dataLength or image must report its change too. Image, monitor,
// count and last use are atomic; data and the two texts are not, and need one thread at a time
// while they are being set.
Tile::Tile(TileKey* key) : key(key) {
    // Built now, while one thread owns the tile: afterwards every thread only reads it.
    key->keyText();
}

Tile::~Tile() {
    // Taken before the deletes, while the data length and image can still be measured.
    if (TileMemoryMonitor* m = monitor.load())
        m->add(-memorySize());
    delete key;
    mbaseFree(data);
    delete pText;
    delete credit;
    delete image.load();
}

bool Tile::instanceof(int classId) const {
    return classId == OID_TILE || Object::instanceof(classId);
}

int Tile::addRef(bool add) {
    // The fetch calls answer the old count, hence the correction by one. Two threads dropping the
    // last two references get 1 and 0, so just one sees zero.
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
    // The bytes given back leave the account, or replacing the data would count them for ever.
    int previous = dataLength;
    // The block must not be the one already held, which is freed here.
    mbaseFree(data);
    data = block;
    dataLength = block ? length : 0;
    if (TileMemoryMonitor* m = monitor.load())
        m->add(static_cast<int64_t>(dataLength) - previous);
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
    if (TileMemoryMonitor* m = monitor.load())
        m->add(n);
}

void Tile::setPText(String* text) {
    // Setting the same pointer again must not delete the text that stays in use.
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

bool Tile::hasImageSignature() const {
    static const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    // The length is tested first, so memcmp never reads past short or absent data.
    if (dataLength >= 3 && std::memcmp(data, jpeg, sizeof jpeg) == 0)
        return true;
    return dataLength >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

Image* Tile::getImage(int64_t now) {
    Image* current = image.load();
    if (!current) {
        Exception* error = nullptr;
        current = Image::createImage(data, dataLength, 0, error);
        if (error) {
            Log::getLog()->log(error->getMessage(), 4);
            delete error;
            delete current;
            current = nullptr;
        }
        // The painting and a new set may decode the same tile at once: the first image stays, a second is dropped.
        Image* expected = nullptr;
        // On a lost race the exchange puts the winner's image into expected, and only the winner
        // reports the bytes. After a failed decode current is null and neither branch runs.
        if (current && !image.compare_exchange_strong(expected, current)) {
            delete current;
            current = expected;
        } else if (TileMemoryMonitor* m = current ? monitor.load() : nullptr) {
            m->add(imageBytes());
        }
    }
    lastUse = now;
    return current;
}

void Tile::releaseImage() {
    Image* current = image.load();
    if (!current)
        return;
    // Measured while the image is still attached; afterwards imageBytes would answer 0.
    int bytes = imageBytes();
    image = nullptr;
    delete current;
    if (TileMemoryMonitor* m = monitor.load())
        m->add(-bytes);
}

int Tile::imageBytes() const {
    Image* current = image.load();
    // A 256 by 256 image counts as 131072 bytes.
    return current ? current->getWidth() * current->getHeight() * 2 : 0;
}

int Tile::memorySize() const {
    return dataLength + imageBytes();
}

void Tile::setMonitor(TileMemoryMonitor* m) {
    if (m == monitor.load())
        return;
    // The new monitor starts with the present size, since later calls report only differences and
    // the destructor subtracts the whole.
    if (m)
        m->add(memorySize());
    monitor = m;
}
