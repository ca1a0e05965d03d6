// One raster tile: its encoded bytes as received, the image once decoded, its two texts and the cache bookkeeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Object.h"

class Image;
class String;
class TileKey;
class TileMemoryMonitor;

class Tile : public Object {
public:
    // Takes ownership of key.
    explicit Tile(TileKey* key);
    // Takes the memory size off the monitor and deletes key, data, texts and image.
    ~Tile() override;
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    bool instanceof(int classId) const override;

    // Adds or drops one holder's reference. Reaching 0 deletes nothing: only the memory store deletes the tiles
    // it holds. Answers the count after the change.
    int addRef(bool add);
    int refCount() const { return references.load(); }

    int getX() const;
    int getY() const;
    int getZ() const;
    const String& keyText() const;
    TileKey* getKey() const { return key; }

    // Takes ownership of block (allocated with mbaseMalloc), freeing the previous one.
    void setData(uint8_t* block, int length);
    void appendData(const uint8_t* bytes, int n);
    const uint8_t* getData() const { return data; }
    int getDataLength() const { return dataLength; }
    // Whether the data begins as an image the client decodes does (JPEG or GIF): bytes that do not are no tile
    // worth keeping.
    bool hasImageSignature() const;

    // The setters take ownership and delete the previous text.
    void setPText(String* text);
    String* getPText() const { return pText; }
    void setCredit(String* text);
    String* getCredit() const { return credit; }

    // Decodes the data on first need; a decoding error is logged and the next call tries again. Either way the
    // tile was used at now (milliseconds).
    Image* getImage(int64_t now);
    void releaseImage();
    bool hasImage() const { return image.load() != nullptr; }

    // The data length plus two bytes a pixel while an image is decoded.
    int memorySize() const;
    void setMonitor(TileMemoryMonitor* m);
    TileMemoryMonitor* getMonitor() const { return monitor.load(); }

    int64_t getLastUse() const { return lastUse.load(); }
    void setLastUse(int64_t now) { lastUse = now; }

private:
    int imageBytes() const;

    uint8_t* data = nullptr;
    int dataLength = 0;
    // Decoded by the painting, sized by the trim on another thread.
    std::atomic<Image*> image{nullptr};
    String* pText = nullptr;
    String* credit = nullptr;
    TileKey* key;
    // Attached by the tile service while the painting may already account to it.
    std::atomic<TileMemoryMonitor*> monitor{nullptr};
    // Changed by every holder on its own thread.
    std::atomic<int> references{0};
    // Written by the painting, the lookups and the store taking the tile in, read by the trim.
    std::atomic<int64_t> lastUse{0};
};
