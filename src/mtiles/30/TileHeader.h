// The fields of one "X-tile<n>" header value of a multi-tile answer: the tile, what the answer holds for it, where
// its bytes are, the delay before asking again and the two texts.
#pragma once

class String;

class TileHeader {
public:
    // What the answer holds for the tile (field i).
    static constexpr int NO_TILE = 0;
    static constexpr int DATA = 1;
    static constexpr int NOT_READY = 2;

    TileHeader() = default;
    ~TileHeader();
    TileHeader(const TileHeader&) = delete;
    TileHeader& operator=(const TileHeader&) = delete;

    // Reads the fields of value. A numeric field (x, y, z, i, o, l, d) is the run of digits and "-" right after
    // the first occurrence of its letter in the part of the value before the first "<" (a "-" in the run makes
    // it negative; a missing field reads 0); the texts "p<...>" and "c<...>" run to the next ">" (none without
    // one). False, with the fields undefined, when a numeric value does not fit an int.
    bool parse(const String& value);

    // The texts leave the header (the caller owns them); null when the answer had none.
    String* takePText();
    String* takeCredit();

    int x = 0;
    int y = 0;
    int z = 0;
    int i = 0;
    int o = 0;
    int l = 0;
    int d = 0;

private:
    void clearTexts();

    String* pText = nullptr;
    String* credit = nullptr;
};
