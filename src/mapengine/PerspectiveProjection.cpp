// Table-driven perspective of the tilted map view: integer depth factors for the far and near plane, and the inverse.
#include "mapengine/PerspectiveProjection.h"

#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int NEAR_STEP = 8;
constexpr int TWO_30 = 1 << 30;

// value * k / 2^15 with k in Q15; for |value| above 15 bits the product is taken in 15-bit halves of the magnitude
// and the sign put back, as the device did to stay within 32 bits.
int64_t scaleQ15(int64_t value, int64_t k)
{
    if (value >= -32767 && value <= 32767) return (value * k) >> 15;
    int64_t magnitude = value < 0 ? -value : value;
    int64_t r = (((magnitude & 0x7FFF) * k) >> 15) + (magnitude >> 15) * k;
    return value < 0 ? -r : r;
}

int inverseOf(int scale) { return scale == 0 ? TWO_30 : TWO_30 / scale; }

}  // namespace

PerspectiveProjection::PerspectiveProjection(const PerspectiveProjection& other)
    : tilt(other.tilt), eyeDistanceValue(other.eyeDistanceValue), top(other.top), height(other.height),
      skyRows(other.skyRows), firstRow(other.firstRow), farLimit(other.farLimit), nearLimit(other.nearLimit),
      nearTableLimit(other.nearTableLimit), nearCount(other.nearCount), cosTilt(other.cosTilt),
      sinTilt(other.sinTilt), cosTilt1024(other.cosTilt1024), sinTilt1024(other.sinTilt1024),
      eyeDistance(other.eyeDistance)
{
    std::memcpy(farY, other.farY, sizeof farY);
    std::memcpy(farY16, other.farY16, sizeof farY16);
    std::memcpy(farScale, other.farScale, sizeof farScale);
    std::memcpy(farScale16, other.farScale16, sizeof farScale16);
    std::memcpy(farInverse, other.farInverse, sizeof farInverse);
    if (!other.nearScale) return;
    int size = other.nearTableLimit / NEAR_STEP + 3;
    nearScale = new int[size];
    nearScale16 = new int[size];
    nearInverse = new int[size];
    std::memcpy(nearScale, other.nearScale, sizeof(int) * size);
    std::memcpy(nearScale16, other.nearScale16, sizeof(int) * size);
    std::memcpy(nearInverse, other.nearInverse, sizeof(int) * size);
}

PerspectiveProjection::~PerspectiveProjection() { freeNear(); }

void PerspectiveProjection::freeNear()
{
    delete[] nearScale;
    delete[] nearScale16;
    delete[] nearInverse;
    nearScale = nearScale16 = nearInverse = nullptr;
}

void PerspectiveProjection::build(double newTilt, int newEyeDistance, int newTop, int newHeight)
{
    if (nearScale && newTilt == tilt && newEyeDistance == eyeDistance && newTop == top && newHeight == height) return;
    tilt = newTilt;
    eyeDistance = newEyeDistance;
    top = newTop;
    height = newHeight;
    double e = newEyeDistance;
    eyeDistanceValue = e;
    cosTilt = Math::cos(-tilt);
    sinTilt = Math::sin(-tilt);
    double c = cosTilt, s = sinTilt;
    cosTilt1024 = ViewMath::truncInt(c * 1024);
    sinTilt1024 = ViewMath::truncInt(s * 1024);

    bool tilted = Math::abs(s) >= 0.001;
    if (tilted) {
        // Three rows below the horizon, never above the canvas.
        firstRow = ViewMath::truncInt((e / s) * c) + 3;
        if (firstRow < top) firstRow = top;
        double row = e * c - top * s > 0 ? top : firstRow;
        farLimit = ViewMath::truncInt(row * e / (e * c - row * s) - 1.0);
    } else {
        firstRow = top;
        farLimit = ViewMath::truncInt(top * e / (e * c - top * s) - 1.0);
    }
    skyRows = firstRow - top;
    farLimit = ViewMath::truncInt(farLimit * 1.1);
    double bottom = (double)top + height + 1;
    nearLimit = ViewMath::truncInt(bottom * e / (e * c - bottom * s) + 1.0);
    nearTableLimit = tilted ? ViewMath::truncInt((-1 / s) * e - 1.0) : TWO_30;
    if (2 * (int64_t)nearLimit < nearTableLimit) nearTableLimit = 2 * nearLimit;
    // A focus point below the canvas would leave the near tables without their two entries.
    if (nearTableLimit < 0) nearTableLimit = 0;

    freeNear();
    int size = nearTableLimit / NEAR_STEP + 3;
    nearScale = new int[size];
    nearScale16 = new int[size];
    nearInverse = new int[size];

    for (int i = 0; i < FAR_ENTRIES; i++) {
        double y = -std::ldexp(1.0, i);
        double k = e / (s * y + e);
        farScale[i] = ViewMath::truncInt(k * 32768);
        farInverse[i] = inverseOf(farScale[i]);
        farY[i] = ViewMath::truncInt(c * k * y);
        double k16 = e / (s * y + e - 16 * c);
        farScale16[i] = ViewMath::truncInt(k16 * 32768);
        farY16[i] = ViewMath::truncInt((c * y + 16 * s) * k16);
    }

    int j = 0;
    for (; NEAR_STEP * j <= nearTableLimit; j++) {
        double y = NEAR_STEP * j;
        nearScale[j] = ViewMath::truncInt(e / (y * s + e) * 32768);
        nearInverse[j] = inverseOf(nearScale[j]);
        double lifted = y * s + e - 16 * c;
        nearScale16[j] = lifted > 0.001 ? ViewMath::truncInt(e / lifted * 32768) : nearScale[j];
    }
    nearScale[j] = nearScale16[j] = ViewMath::truncInt(e / (nearTableLimit * s + e) * 32768);
    nearInverse[j] = inverseOf(nearScale[j]);
    nearCount = j + 1;
}

int PerspectiveProjection::nearIndex(int y) const
{
    int i = y >> 3;
    return i < nearCount - 2 ? i : nearCount - 2;
}

void PerspectiveProjection::project(int x, int y, int h, int& sx, int& sy) const
{
    int64_t k, py;
    if (y < 0) {
        uint32_t m = 0u - (uint32_t)y;
        int i = ViewMath::highestBit(m);
        int64_t f = m - (1u << i);
        // Linear between the entries at 2^i and 2^(i+1); -2^31 is the last entry itself.
        auto at = [i, f](const int* t) -> int64_t {
            if (i == FAR_ENTRIES - 1) return t[i];
            return t[i] + ((((int64_t)t[i + 1] - t[i]) * f) >> i);
        };
        py = at(farY);
        k = at(farScale);
        if (h != 0) {
            py += ((at(farY16) - py) * h) >> 4;
            k += ((at(farScale16) - k) * h) >> 4;
        }
    } else {
        int i = nearIndex(y);
        int64_t f = y & 7;
        k = nearScale[i] + ((((int64_t)nearScale[i + 1] - nearScale[i]) * f) >> 3);
        if (h != 0) {
            int64_t k16 = nearScale16[i] + ((((int64_t)nearScale16[i + 1] - nearScale16[i]) * f) >> 3);
            int64_t d = k16 - k;
            // d * h / 16 in two parts, each within 32 bits on the device.
            k += (d >> 15) * 2048 * h + (((d & 0x7FFF) * h) >> 4);
        }
        py = (((cosTilt1024 * k) >> 10) * y + (h != 0 ? ((sinTilt1024 * k) >> 10) * h : 0)) >> 15;
    }
    sx = Math::clampToInt(scaleQ15(x, k));
    sy = Math::clampToInt(py);
}

int64_t PerspectiveProjection::firstPlaneRowAt(int64_t row) const
{
    // project puts plane rows on screen rows in order, so the rows are searched by halves.
    int64_t lo = INT32_MIN, hi = (int64_t)nearTableLimit + 1;
    while (lo < hi) {
        int64_t mid = lo + (hi - lo) / 2;
        int sx, sy;
        project(0, (int)mid, 0, sx, sy);
        if (sy >= row)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void PerspectiveProjection::unproject(int sx, int sy, int& x, int& y) const
{
    // The inverse of project, so that a point drawn at (sx, sy) comes back as the plane point it was drawn for:
    // of the plane rows drawn on the screen row, the middle one; where the rows step over it, the nearer side.
    int row = sy > firstRow ? sy : firstRow;
    int64_t first = firstPlaneRowAt(row);
    int64_t next = firstPlaneRowAt((int64_t)row + 1);
    if (first > nearTableLimit) {
        // Below every row the tables reach: the exact perspective.
        double e = eyeDistanceValue, c = cosTilt, s = sinTilt;
        double py = e * row / (e * c - row * s);
        y = ViewMath::truncInt(py);
        x = ViewMath::truncInt(sx / (e / (s * py + e)));
        return;
    }
    int64_t plane = first + (next - first - 1) / 2;
    if (next == first && first > INT32_MIN) {
        int below, above, unused;
        project(0, (int)first - 1, 0, unused, below);
        project(0, (int)first, 0, unused, above);
        if (row - below < above - row)
            plane = first - 1;
    }
    y = (int)plane;
    // The depth factor of the row in Q15, as project scales x with it.
    int k, unused;
    project(32768, y, 0, k, unused);
    if (k <= 0) {
        x = 0;
        return;
    }
    int64_t scaled = (int64_t)sx * 32768;
    x = Math::clampToInt((scaled + (scaled < 0 ? -k / 2 : k / 2)) / k);
}

int PerspectiveProjection::unscaleLength(int length, int y) const
{
    if (y >= 0) return Math::clampToInt(((int64_t)length * nearInverse[nearIndex(y)]) >> 15);
    int v = farInverse[ViewMath::highestBit(0u - (uint32_t)y)];
    // The inverse is cut to 15 significant bits and the product scaled back up.
    int e = v > 0 ? ViewMath::highestBit((uint32_t)v) - 14 : 0;
    if (e < 0) e = 0;
    return Math::clampToInt(scaleQ15(length, v >> e) * ((int64_t)1 << e));
}

int PerspectiveProjection::scaleLength(int length, int y) const
{
    int k = y < 0 ? farScale[ViewMath::highestBit(0u - (uint32_t)y)] : nearScale[nearIndex(y)];
    return Math::clampToInt(scaleQ15(length, k));
}

double PerspectiveProjection::scaleAt(int y, int h) const
{
    double e = eyeDistanceValue;
    if (h == 0) return e / (y * sinTilt + e);
    return e / (y * sinTilt + e - h * cosTilt);
}
