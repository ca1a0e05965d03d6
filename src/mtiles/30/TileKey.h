// The identity of one tile of the world grid: column, row, zoom and the key text that names it in the caches.
#pragma once

class String;

class TileKey {
public:
    TileKey(int x, int y, int z) : x(x), y(y), z(z) {}
    ~TileKey();
    TileKey(const TileKey&) = delete;
    TileKey& operator=(const TileKey&) = delete;

    // z + "_" + x + "_" + y in decimal, built on first use and kept with the key.
    const String& keyText();
    // The same text written into out (cleared first), without touching the key.
    static void buildKeyText(String& out, int x, int y, int z);

    int x;
    int y;
    int z;
    String* text = nullptr;
};
