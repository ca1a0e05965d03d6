// The collision mask of the texts of one draw: one bit per grid cell of the screen.
#include "mapengine/LabelGrid.h"

#include <algorithm>
#include <cstring>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/PointBuffer.h"
#include "mbase/Memory.h"

LabelGrid::~LabelGrid()
{
    mbaseFree(bits);
}

bool LabelGrid::setSize(MapTransform* v)
{
    view = v;
    view3D = v && v->instanceof(OID_MAPVIEW3D) ? v : nullptr;
    width = v && v->canvas ? v->canvas->width.load() : 0;
    height = v && v->canvas ? v->canvas->height.load() : 0;
    int n = width > 0 && height > 0 ? rowWords() * rows() : 0;
    if (n != wordCount) {
        mbaseFree(bits);
        bits = n > 0 ? static_cast<uint32_t*>(mbaseMallocArray(n, sizeof(uint32_t))) : nullptr;
        wordCount = n;
    }
    if (bits)
        memset(bits, 0, sizeof(uint32_t) * wordCount);
    return view3D != nullptr;
}

bool LabelGrid::cells(int left, int top, int right, int bottom, int& c0, int& r0, int& c1, int& r1) const
{
    if (left > right || top > bottom || !bits || !view)
        return false;
    int m = (1 << cellShift) - 1;
    int ox = view->centerX & m, oy = view->centerY & m;
    int maxColumn = rowWords() * 32 - 1, maxRow = rows() - 1;
    c0 = std::max(0, (left + ox) >> cellShift);
    r0 = std::max(0, (top + oy) >> cellShift);
    c1 = std::min(maxColumn, (right - 1 + ox) >> cellShift);
    r1 = std::min(maxRow, (bottom - 1 + oy) >> cellShift);
    return c0 <= c1 && r0 <= r1;
}

namespace {

// The bits of columns c0 to c1 that fall in word w of a row.
uint32_t wordMask(int w, int c0, int c1)
{
    const int first = std::max(c0, w * 32) & 31, last = std::min(c1, w * 32 + 31) & 31;
    return (0xFFFFFFFFu >> (31 - last)) & (0xFFFFFFFFu << first);
}

}

void LabelGrid::mark(int left, int top, int right, int bottom)
{
    int c0, r0, c1, r1;
    if (!cells(left, top, right, bottom, c0, r0, c1, r1))
        return;
    int stride = rowWords(), w0 = c0 >> 5, w1 = c1 >> 5;
    for (int w = w0; w <= w1; w++) {
        const uint32_t mask = wordMask(w, c0, c1);
        for (int r = r0; r <= r1; r++)
            bits[r * stride + w] |= mask;
    }
}

bool LabelGrid::test(int left, int top, int right, int bottom)
{
    int c0, r0, c1, r1;
    if (!cells(left, top, right, bottom, c0, r0, c1, r1))
        return false;
    int stride = rowWords(), w0 = c0 >> 5, w1 = c1 >> 5;
    for (int w = w0; w <= w1; w++) {
        const uint32_t mask = wordMask(w, c0, c1);
        for (int r = r0; r <= r1; r++)
            if (bits[r * stride + w] & mask)
                return true;
    }
    return false;
}

void LabelGrid::rowBits(int row, int column, uint64_t& low, uint64_t& high) const
{
    low = high = 0;
    if (row < 0 || row >= rows())
        return;
    int stride = rowWords();
    const uint32_t* words = bits + row * stride;
    int first = column >> 5, shift = column & 31;
    // The five words are read straight from the row when they lie inside it: a copy through a small array on
    // the stack, read back in wider pieces than it was written, stalls every call.
    auto word = [&](int i) -> uint64_t {
        return first + i >= 0 && first + i < stride ? words[first + i] : 0;
    };
    uint64_t a, b, e;
    if (first >= 0 && first + 5 <= stride) {
        const uint32_t* w = words + first;
        a = (uint64_t)w[1] << 32 | w[0];
        b = (uint64_t)w[3] << 32 | w[2];
        e = w[4];
    } else {
        a = word(1) << 32 | word(0);
        b = word(3) << 32 | word(2);
        e = word(4);
    }
    if (!shift) {
        low = a;
        high = b;
        return;
    }
    low = a >> shift | b << (64 - shift);
    high = b >> shift | e << (64 - shift);
}

uint64_t LabelGrid::rowBits64(int row, int column) const
{
    if (row < 0 || row >= rows())
        return 0;
    const int stride = rowWords();
    const uint32_t* words = bits + row * stride;
    const int first = column >> 5, shift = column & 31;
    uint64_t a, e;
    if (first >= 0 && first + 3 <= stride) {
        a = (uint64_t)words[first + 1] << 32 | words[first];
        e = words[first + 2];
    } else {
        auto word = [&](int i) -> uint64_t { return first + i >= 0 && first + i < stride ? words[first + i] : 0; };
        a = word(1) << 32 | word(0);
        e = word(2);
    }
    return shift ? a >> shift | e << (64 - shift) : a;
}

// A box test is "any marked cell in a window of columns and rows": the marks are spread over the box width
// along each row, then over the box height down the rows, so that one bit answers each centre.
bool LabelGrid::testAround(int x, int y, int reach, int dx, int dy, uint64_t* taken) const
{
    if (cellShift != 0 || !bits || !view || reach < 0 || reach > MAX_REACH || dx < 1 || dy < 1 || dx > 32 ||
        dy > 32)
        return false;
    const int span = 2 * reach + 1;
    const int rowCount = span + 2 * dy - 1;
    uint64_t spread[2 * MAX_REACH + 64];
    // OR of a run of width bits (or rows) starting at each position, by doubling the run.
    auto runs = [](int width, auto orShifted) {
        int s = 1;
        for (; 2 * s <= width; s *= 2)
            orShifted(s);
        if (s < width)
            orShifted(width - s);
    };
    if (span + 2 * dx - 1 <= 64) {
        // Every box of the window lies in 64 columns (symbols of the usual sizes): one word a row.
        for (int i = 0; i < rowCount; i++) {
            uint64_t low = rowBits64(y - reach - dy + i, x - reach - dx);
            if (low)
                runs(2 * dx, [&](int s) { low |= low >> s; });
            spread[i] = low;
        }
    } else {
        for (int i = 0; i < rowCount; i++) {
            uint64_t low, high;
            rowBits(y - reach - dy + i, x - reach - dx, low, high);
            if (low | high)
                runs(2 * dx, [&](int s) {
                    low |= low >> s | high << (64 - s);
                    high |= high >> s;
                });
            spread[i] = low;
        }
    }
    runs(2 * dy, [&](int s) {
        for (int i = 0; i + s < rowCount; i++)
            spread[i] |= spread[i + s];
    });
    // Only the centres within reach: the bits above them hold marks of columns no box covers.
    const uint64_t centres = span == 64 ? ~0ull : (1ull << span) - 1;
    for (int i = 0; i < span; i++)
        taken[i] = spread[i] & centres;
    return true;
}

bool LabelGrid::nearPolyline(int x, int y, const PointBuffer& points, int distance)
{
    int64_t limit = (int64_t)distance * distance;
    if (points.count < 1)
        return false;
    if (points.count == 1) {
        // Differences of ints may need 33 bits, and their squares more than 64.
        __int128 dx = (int64_t)x - points.x[0], dy = (int64_t)y - points.y[0];
        return dx * dx + dy * dy <= limit;
    }
    for (int i = 1; i < points.count; i++) {
        int64_t ax = points.x[i - 1], ay = points.y[i - 1], bx = points.x[i], by = points.y[i];
        int64_t ex = bx - ax, ey = by - ay;
        bool alongX = (ex < 0 ? -ex : ex) > (ey < 0 ? -ey : ey);
        bool within = alongX ? x >= std::min(ax, bx) && x <= std::max(ax, bx)
                             : y >= std::min(ay, by) && y <= std::max(ay, by);
        __int128 length2 = (__int128)ex * ex + (__int128)ey * ey;
        if (!within || length2 == 0)
            continue;
        double area2 = (double)((__int128)ex * (y - ay) - (__int128)ey * (x - ax));
        if (area2 * area2 / (double)length2 + 0.5 <= (double)limit)
            return true;
    }
    return false;
}
