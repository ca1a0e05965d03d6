// A growable integer polygon with a cached bounding box and an even-odd point test.
#include "mawt/Polygon.h"

#include <algorithm>
#include <cstring>

#include "mawt/DrawingClassIds.h"

// A cap below 1 leaves both arrays null and capacity 0, the state in which addPoint makes the
// first allocation.
Polygon::Polygon(int cap)
{
    if (cap >= 1) {
        xpoints = new int[cap]();
        ypoints = new int[cap]();
        capacity = cap;
    }
}

Polygon::Polygon(const int* xs, const int* ys, int n)
{
    if (n >= 1) {
        xpoints = new int[n];
        ypoints = new int[n];
        std::memcpy(xpoints, xs, sizeof(int) * n);
        std::memcpy(ypoints, ys, sizeof(int) * n);
        capacity = n;
        npoints = n;
    }
    // A width of -1 marks the cached box as out of date; getBounds then recomputes it.
    bounds.width = -1;
}

Polygon::~Polygon()
{
    delete[] xpoints;
    delete[] ypoints;
}

bool Polygon::instanceof(int classId) const
{
    return classId == OID_POLYGON || Object::instanceof(classId);
}

bool Polygon::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_POLYGON))
        return false;
    const Polygon* p = static_cast<const Polygon*>(other);
    if (p->npoints != npoints)
        return false;
    for (int i = 0; i < npoints; i++)
        if (p->xpoints[i] != xpoints[i] || p->ypoints[i] != ypoints[i])
            return false;
    return true;
}

// Copies npoints entries, so n must not be below npoints. The box stays valid because the points
// themselves do not change.
void Polygon::resizeArrays(int n)
{
    int* nx = new int[n]();
    int* ny = new int[n]();
    if (npoints > 0) {
        std::memcpy(nx, xpoints, sizeof(int) * npoints);
        std::memcpy(ny, ypoints, sizeof(int) * npoints);
    }
    delete[] xpoints;
    delete[] ypoints;
    xpoints = nx;
    ypoints = ny;
    capacity = n;
}

void Polygon::addPoint(int x, int y)
{
    // The first allocation holds 32 points and later ones grow by half plus 4: 32, 52, 82. The 4
    // keeps tiny arrays growing too, as from 1 to 5.
    if (capacity == 0 || !xpoints)
        resizeArrays(32);
    else if (npoints == capacity)
        resizeArrays(capacity * 3 / 2 + 4);
    xpoints[npoints] = x;
    ypoints[npoints] = y;
    bounds.width = -1;
    npoints++;
}

void Polygon::reset(int n)
{
    // An n below 1 leaves the polygon as it is, points included.
    if (n < 1)
        return;
    delete[] xpoints;
    delete[] ypoints;
    xpoints = new int[n]();
    ypoints = new int[n]();
    capacity = n;
    npoints = 0;
}

void Polygon::ensureCapacity(int n)
{
    if (n <= capacity)
        return;
    if (!xpoints) {
        reset(n);
        return;
    }
    resizeArrays(n);
}

const Rectangle& Polygon::getBounds()
{
    // Without points nothing is computed and the box is returned as it stands.
    if (bounds.width == -1 && npoints > 0) {
        int minX = xpoints[0], maxX = xpoints[0], minY = ypoints[0], maxY = ypoints[0];
        for (int i = 1; i < npoints; i++) {
            minX = std::min(minX, xpoints[i]);
            maxX = std::max(maxX, xpoints[i]);
            minY = std::min(minY, ypoints[i]);
            maxY = std::max(maxY, ypoints[i]);
        }
        bounds.setBounds(minX, minY, maxX - minX, maxY - minY);
    }
    return bounds;
}

// Counts the edges that a ray going right from the point crosses; an odd count means inside. After
// addPoint or the copying constructor, getBounds must run first, because a box width of -1 rejects
// every point.
bool Polygon::contains(int x, int y) const
{
    if (npoints < 3 || !bounds.contains(x, y))
        return false;
    int hits = 0;
    for (int i = 0; i < npoints; i++) {
        int j = i == 0 ? npoints - 1 : i - 1;
        int xi = xpoints[i], yi = ypoints[i], xj = xpoints[j], yj = ypoints[j];
        if (yi == yj)
            continue;
        int right = std::max(xi, xj), left = std::min(xi, xj);
        if (x >= right)
            continue;
        // The lower y counts and the higher does not, so a vertex shared by two edges on a ray
        // through it is not counted twice for a single crossing.
        int lowY = std::min(yi, yj), highY = std::max(yi, yj);
        if (y < lowY || y >= highY)
            continue;
        if (x < left) {
            hits++;
            continue;
        }
        // Compares x with the edge's x at height y, in floating point to keep the fraction. For
        // the edge (0,0)-(10,10) and the point (3,5), 3 < 5 gives a hit.
        int x0 = yi < yj ? xi : xj, y0 = yi < yj ? yi : yj;
        if ((double)(x - x0) < (double)(y - y0) * (double)(xj - xi) / (double)(yj - yi))
            hits++;
    }
    return (hits & 1) != 0;
}
