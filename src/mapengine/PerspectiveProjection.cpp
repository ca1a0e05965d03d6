// Table-driven perspective of the tilted map view: integer depth factors for the far and near plane, and the inverse.
#include "mapengine/PerspectiveProjection.h"

#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int NEAR_STEP = 8;
constexpr int TWO_30 = 1 << 30;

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
