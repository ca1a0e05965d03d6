// Tile geometry: sides and bounds, zoom choice and covers, computed so that tile edges come out exactly.
#include "mtiles/30/TileGrid.h"

#include <cmath>
#include <cstdint>

#include "mawt/Dimension.h"

namespace {

constexpr double WEST = -10800.0;
constexpr double EAST = 10800.0;
constexpr double SOUTH = -5400.0;
constexpr double NORTH = 5400.0;

bool anyNaN(double a, double b, double c, double d) {
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

// A tile index in the int range, else false.
bool toIndex(double d, int& out) {
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        return false;
    out = static_cast<int>(d);
    return true;
}

} // namespace

TileGrid::TileGrid() : referenceSize(new Dimension(1024, 1024)) {}

TileGrid::~TileGrid() {
    delete referenceSize;
}

double TileGrid::tileSide(int z) {
    return std::ldexp(5400.0, -z);
}

void TileGrid::tileBounds(int x, int y, int z, double& west, double& south, double& east, double& north) {
    double s = tileSide(z);
    west = x * s + WEST;
    east = west + s;
    south = y * s + SOUTH;
    north = south + s;
}

int TileGrid::ceilToInt(double d) {
    double whole = std::trunc(d);
    int n = static_cast<int>(whole);
    return d - whole > 0 ? n + 1 : n;
}

double TileGrid::floorDouble(double d) {
    double t = std::trunc(d);
    return d < 0 && t > d ? t - 1.0 : t;
}

void TileGrid::setMaxZoom(int z) {
    maxZoom = z < 0 ? 0 : z > HIGHEST_MAX_ZOOM ? HIGHEST_MAX_ZOOM : z;
}

TilesArea* TileGrid::cover(double lonA, double latA, double lonB, double latB, int widthPx, int heightPx) {
    if (anyNaN(lonA, latA, lonB, latB))
        return nullptr;
    return chooseZoom(std::fmin(lonA, lonB), std::fmin(latA, latB), std::fmax(lonA, lonB), std::fmax(latA, latB),
                      widthPx, heightPx);
}

TilesArea* TileGrid::chooseZoom(double minLon, double minLat, double maxLon, double maxLat, int widthPx,
                                int heightPx) {
    if (anyNaN(minLon, minLat, maxLon, maxLat))
        return nullptr;
    double lonSpan = maxLon - minLon;
    double latSpan = maxLat - minLat;
    // The pixel counts divide in floating point: a view smaller than the reference tile still asks for one.
    int nx = ceilToInt(static_cast<double>(widthPx) / referenceSize->width);
    int ny = ceilToInt(static_cast<double>(heightPx) / referenceSize->height);
    if (nx < 1 && ny < 1)
        nx = 1;
    double target = ny < nx ? lonSpan / nx : latSpan / ny;
    // A degenerate view would halve the side until it underflows.
    if (!(target > 0))
        return nullptr;
    int z = 0;
    double d = 5400.0;
    while (d > target && z < maxZoom) {
        d /= 2;
        ++z;
    }
    return coverAtZoom(minLon, minLat, maxLon, maxLat, z, d);
}

TilesArea* TileGrid::coverAtZoom(double minLon, double minLat, double maxLon, double maxLat, int z) {
    if (z < 0 || z > HIGHEST_MAX_ZOOM)
        return nullptr;
    return coverAtZoom(minLon, minLat, maxLon, maxLat, z, tileSide(z));
}

TilesArea* TileGrid::coverAtZoom(double minLon, double minLat, double maxLon, double maxLat, int z, double s) {
    if (anyNaN(minLon, minLat, maxLon, maxLat) || !(s > 0) || std::isinf(s))
        return nullptr;
    if (maxLon <= WEST || maxLat <= SOUTH) {
        area.set(0, 0, 0, 0, z);
        return &area;
    }
    if (minLon > EAST || minLat > NORTH)
        return nullptr;
    minLon = std::fmax(minLon, WEST);
    maxLon = std::fmin(maxLon, EAST);
    minLat = std::fmax(minLat, SOUTH);
    maxLat = std::fmin(maxLat, NORTH);
    // Dividing by the side (not multiplying by its rounded inverse) gives the exact floor at tile edges; with a
    // grid side every step below is exact.
    double fx0 = floorDouble(minLon / s);
    double fy0 = floorDouble(minLat / s);
    double fx1 = floorDouble(maxLon / s);
    double fy1 = floorDouble(maxLat / s);
    int x0, y0, x1, y1;
    if (!toIndex(std::trunc((fx0 * s - WEST) / s), x0) || !toIndex(std::trunc((fy0 * s - SOUTH) / s), y0) ||
        !toIndex(std::trunc((fx1 * s - WEST) / s), x1) || !toIndex(std::trunc((fy1 * s - SOUTH) / s), y1))
        return nullptr;
    area.set(x0, y0, x1 - x0, y1 - y0, z);
    return &area;
}
