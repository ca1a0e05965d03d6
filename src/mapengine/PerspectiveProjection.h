// Table-driven perspective of the tilted map view: integer depth factors for the far and near plane, and the inverse.
#pragma once

#include <cstdint>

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

    // Screen offset of a plane point at height h, integers only.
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
    void freeNear();
    int nearIndex(int y) const;
    // The first plane row (h = 0) that project puts on screen row row or below it; nearTableLimit + 1 when none.
    int64_t firstPlaneRowAt(int64_t row) const;
};
