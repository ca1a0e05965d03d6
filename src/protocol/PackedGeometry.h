// Packed coordinates of map objects: their size, and decoders into point buffers, thinned, or to a bounding box.
#pragma once

class PointBuffer;

// Packed coordinates: a format byte f, the start point as two big-endian int32 (x, then y), then pointCount - 1
// steps. f < 64: a signed big-endian x delta of f >> 3 bytes, then a y delta of f & 7 bytes; a width of 0 is one
// byte, in the decoders and in every size computed from a format byte. f >= 64: one step byte s, the deltas
// ((s >> 4) - 8) << (f - 64) and ((s & 15) - 8) << (f - 64) (both 0 for shifts of 32 and more); a step byte
// equal to the one before (the first step's "before" is 0x88) repeats that step without writing a point.
// Coordinates add with 32-bit wrap-around.

// Point counts above this are refused: a record that announces more is corrupt.
constexpr int MAX_PACKED_POINTS = 1 << 20;

// The bytes of one step of format f.
inline int packedStepSize(int format) {
    return format < 64 ? ((format >> 3) == 0 ? 1 : format >> 3) + ((format & 7) == 0 ? 1 : format & 7) : 1;
}
// The bytes of packed coordinates of format f with pointCount points, or -1 when pointCount is outside
// 1..MAX_PACKED_POINTS. Readers check a record's bytes against this before decoding it.
inline int packedGeometrySize(int format, int pointCount) {
    if (pointCount < 1 || pointCount > MAX_PACKED_POINTS)
        return -1;
    return 9 + packedStepSize(format) * (pointCount - 1);
}

// Decodes into out (capacity made for pointCount points, old points dropped) and returns the points written,
// also left in out.count; 0 for a point count outside 1..MAX_PACKED_POINTS. In the step-byte form a repeated
// step only moves the position, so a trailing run of repeats adds no point.
int decodeObjectGeometry(const unsigned char* packed, int pointCount, PointBuffer& out);
// The same decoding, thinned for drawing inside [left, right) x [top, bottom): runs of points outside the same
// side collapse (up to 16 merged in a row), and points closer than tolerance (0 counts as 1) to the last kept
// point in both x and y are dropped; the start, the first three points after it and the last four steps are
// always kept.
int decodeObjectGeometryClipped(const unsigned char* packed, int pointCount, int left, int top, int right,
                                int bottom, int tolerance, PointBuffer& out);
// The bounding box of every position the steps pass (repeats included): minimum x and y and the spans,
// which saturate at the int range. A point count outside 1..MAX_PACKED_POINTS gives an empty box at 0, 0.
void decodeLayerGeometry(const unsigned char* packed, int pointCount, int& x, int& y, int& width, int& height);
