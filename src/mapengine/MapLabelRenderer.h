// Writes street names and other line labels along their lines, character by character, without overlaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mawt/Font.h"
#include "mbase/String.h"
#include "pelox/stdvector"

class ChunkAllocator;
class Color;
class FontMetrics;
class Graphics;
class LabelGrid;
class MapTransform;
class PointBuffer;
class VLKObject;

// Per draw: setStyle, addLabel for every candidate, then drawLabels. Candidates, chains and placed characters
// live in the canvas's per-draw pool and do not outlive the draw.
class MapLabelRenderer {
public:
    // A text of this draw with its candidates.
    struct Text;

    MapLabelRenderer() = default;
    virtual ~MapLabelRenderer();

    // Keeps the arguments for the coming draw; makes the two fonts on the first call.
    void setStyle(ChunkAllocator* pool, PointBuffer* workBuffer, MapTransform* view, Graphics* graphics,
                  int screenWidth, int screenHeight, LabelGrid* grid);
    // Adds a candidate of text along object; answers the pool clone of object that the candidate keeps. The
    // colours are kept, not copied: pieces join only when they hold the same colour objects.
    VLKObject* addLabel(const String& text, VLKObject* object, const Color* textColour, const Color* haloColour);
    // The same, and remembers text for the n UTF-8 bytes at utf8 (copied) that it was read from, so that textOf
    // finds it for the next piece that carries the same bytes in this draw.
    VLKObject* addLabel(const String& text, const unsigned char* utf8, int n, VLKObject* object,
                        const Color* textColour, const Color* haloColour);
    // The text remembered in this draw for the n UTF-8 bytes at utf8, or null: the pieces of one street carry
    // the same name, which is then read and hashed once per draw instead of once per piece.
    Text* textOf(const unsigned char* utf8, int n) const;
    // A candidate of a text that textOf found.
    VLKObject* addLabel(Text* text, VLKObject* object, const Color* textColour, const Color* haloColour);
    // Places and draws every text's chains, then forgets the candidates.
    void drawLabels(int minStepPixels, int tag);

    // Pixels from the start of a chain to its first label.
    int labelOffset = 12;
    // Pixels by which a character's box grows along the text for the grid test.
    int labelMargin = 2;
    // Pixels along the chain from the end of one label to the next attempt.
    int labelSpacing = 160;
    // Pieces whose ends are closer than this many pixels join.
    int joinDistance = 4;
    // Screen extent (width plus height) below which painters offer no line.
    int minLabelSize = 4;

    ChunkAllocator* pool = nullptr;
    MapTransform* view = nullptr;
    Graphics* graphics = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    PointBuffer* workBuffer = nullptr;
    LabelGrid* grid = nullptr;
    Font normalFont;
    Font quickFont;
    bool fontsMade = false;
    FontMetrics* metrics = nullptr;
    struct Candidate;
    struct Placed;
    struct Block;
    struct End;

    // Texts in the order first seen, each with its candidates.
    Text* texts = nullptr;
    Text* lastText = nullptr;

    MapLabelRenderer(const MapLabelRenderer&) = delete;
    MapLabelRenderer& operator=(const MapLabelRenderer&) = delete;

private:
    // Fetches and projects the text's candidates into the pool; those with no line on the screen count as used.
    // Answers the number of the others.
    int projectPieces(Text* text, int minStepPixels, int tag);
    // One candidate through screen; false when it has no line on the screen.
    bool projectPiece(Candidate* c, int minStepPixels, int tag, PointBuffer& screen);
    void drawTextChains(Text* text, int minStepPixels, int tag);
    // Lays out and draws text along the chain's screen polyline.
    void placeLabels(const String& text, const PointBuffer& chain);
    void drawPlaced(Placed* first);
    PointBuffer* takeBuffer();
    void giveBuffer(PointBuffer* buffer);
    Placed* newPlaced();

    // Texts by hash, open addressed and at most half full, so that a look-up mostly reads one slot; the table is
    // kept for the next draw.
    struct TextSlot {
        int hash;
        Text* text;
    };
    std::vector<TextSlot> textSlots;
    int slotBits = 0;
    int textCount = 0;
    size_t slotOf(int hash) const;
    void growTextSlots();
    // Empties the table and the list of texts.
    void forgetTexts();
    // The entry of text, added at the end of the list when it is new.
    Text* textEntry(const String& text);
    // The texts of this draw by the bytes they were read from, open addressed and at most half full.
    struct ByteSlot {
        uint32_t hash;
        int length;
        const unsigned char* bytes;
        Text* text;
    };
    std::vector<ByteSlot> byteSlots;
    int byteBits = 0;
    int byteCount = 0;
    static uint32_t hashBytes(const unsigned char* bytes, int n);
    size_t byteSlotOf(uint32_t hash) const;
    void growByteSlots();
    // Point buffers kept for the next piece and the next draw.
    StdVector<PointBuffer*> freeBuffers;
    // The map points of one piece.
    PointBuffer* mapPoints = nullptr;
    // Free placed-character records.
    Placed* freePlaced = nullptr;
    // The segment lengths of the polyline being laid out, kept for the next one.
    int64_t* segmentLengths = nullptr;
    int segmentCapacity = 0;
    // The colours of the chain being placed.
    const Color* currentText = nullptr;
    const Color* currentHalo = nullptr;
};
