// Table-driven perspective of the tilted map view: integer depth factors for the far and near plane, and the inverse.
#pragma once

#include <cstdint>

#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

// Coordinates are pixel offsets from the focus point in the view's rotated plane; negative y lies away from the
// viewer. With c = cos(tilt), s = sin(-tilt) and E the eye distance, the depth factor is
// k(y, h) = E / (E + s*y - c*h) and a plane point lands at (x*k, (y*c + h*s)*k) from the focus point.
class PerspectiveProjection {
public:
    static constexpr int FAR_ENTRIES = 32;

    PerspectiveProjection() = default;
    PerspectiveProjection(const PerspectiveProjection& other);
    PerspectiveProjection& operator=(const PerspectiveProjection&) = delete;
    ~PerspectiveProjection();

    // Rebuilds the tables unless all four inputs equal those of the last build. top is the first screen row
    // relative to the focus point, height the canvas height (the view passes at least 16).
    void build(double tilt, int eyeDistance, int top, int height);

    // Screen offset of a plane point at height h, integers only. Inline, as unscaleLength: the views call both for
    // every point of every line.
    void project(int x, int y, int h, int& sx, int& sy) const;
    // Plane point (h = 0) of a screen offset through the inverse of project, so that it names the plane point
    // drawn there; rows above the first drawn row count as that row.
    void unproject(int sx, int sy, int& x, int& y) const;
    // A screen length as plane units at plane row y, and a plane length as screen pixels there.
    int unscaleLength(int length, int y) const;
    int scaleLength(int length, int y) const;
    // k(y, h) in doubles.
    double scaleAt(int y, int h) const;

    double tilt = 0;
    double eyeDistanceValue = 0;
    int top = 0;
    int height = 0;
    int skyRows = 0;
    int firstRow = 0;
    int farLimit = 0;
    int nearLimit = 0;
    int nearTableLimit = 0;
    int farY[FAR_ENTRIES] = {};
    int farY16[FAR_ENTRIES] = {};
    int farScale[FAR_ENTRIES] = {};
    int farScale16[FAR_ENTRIES] = {};
    int farInverse[FAR_ENTRIES] = {};
    int* nearScale = nullptr;
    int* nearScale16 = nullptr;
    int* nearInverse = nullptr;
    int nearCount = 0;
    double cosTilt = 1;
    double sinTilt = 0;
    int cosTilt1024 = 0;
    int sinTilt1024 = 0;
    int eyeDistance = 0;

private:
    // value * k / 2^15 with k in Q15; for |value| above 15 bits the product is taken in 15-bit halves of the
    // magnitude and the sign put back, as the device did to stay within 32 bits.
    static int64_t scaleQ15(int64_t value, int64_t k);
    void freeNear();
    int nearIndex(int y) const;
    // The first plane row (h = 0) that project puts on screen row row or below it; nearTableLimit + 1 when none.
    int64_t firstPlaneRowAt(int64_t row) const;
};

inline int64_t PerspectiveProjection::scaleQ15(int64_t value, int64_t k)
{
    if (value >= -32767 && value <= 32767) return (value * k) >> 15;
    int64_t magnitude = value < 0 ? -value : value;
    int64_t r = (((magnitude & 0x7FFF) * k) >> 15) + (magnitude >> 15) * k;
    return value < 0 ? -r : r;
}

inline int PerspectiveProjection::nearIndex(int y) const
{
    int i = y >> 3;
    return i < nearCount - 2 ? i : nearCount - 2;
}

inline void PerspectiveProjection::project(int x, int y, int h, int& sx, int& sy) const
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

inline int PerspectiveProjection::unscaleLength(int length, int y) const
{
    if (y >= 0) return Math::clampToInt(((int64_t)length * nearInverse[nearIndex(y)]) >> 15);
    int v = farInverse[ViewMath::highestBit(0u - (uint32_t)y)];
    // The inverse is cut to 15 significant bits and the product scaled back up.
    int e = v > 0 ? ViewMath::highestBit((uint32_t)v) - 14 : 0;
    if (e < 0) e = 0;
    return Math::clampToInt(scaleQ15(length, v >> e) * ((int64_t)1 << e));
}
