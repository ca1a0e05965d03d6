// The world's tile grid in arc-minutes: tile sides per zoom, tile bounds, the zoom a view asks for and its cover.
#pragma once

#include "mtiles/30/TilesArea.h"

class Dimension;

class TileGrid {
public:
    // The deepest zoom by default; 2^(z + 2) columns must fit an int.
    static constexpr int DEFAULT_MAX_ZOOM = 24;
    static constexpr int HIGHEST_MAX_ZOOM = 28;

    TileGrid();
    ~TileGrid();
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    // 5400 x 2^-z arc-minutes.
    static double tileSide(int z);
    static void tileBounds(int x, int y, int z, double& west, double& south, double& east, double& north);

    // The cover of a view given by two opposite corners in any order and its size in pixels; null when the view
    // covers no tile (a degenerate or non-numeric view, or one wholly east of the grid or north of the pole).
    // The answer is the grid's own area, overwritten by the next computation.
    TilesArea* cover(double lonA, double latA, double lonB, double latB, int widthPx, int heightPx);
    // The same with ordered corners: the coarsest zoom whose tile side does not exceed the view's target side,
    // capped at the maximum zoom.
    TilesArea* chooseZoom(double minLon, double minLat, double maxLon, double maxLat, int widthPx, int heightPx);
    // The cover at zoom z with tile side s: first and last column and row, width and height being their
    // differences. A view wholly west of the grid or south of the south pole gives (0, 0, 0, 0, z).
    TilesArea* coverAtZoom(double minLon, double minLat, double maxLon, double maxLat, int z, double s);
    TilesArea* coverAtZoom(double minLon, double minLat, double maxLon, double maxLat, int z);

    // Held within 0 to HIGHEST_MAX_ZOOM.
    void setMaxZoom(int z);
    int getMaxZoom() const { return maxZoom; }

    // The integer part of d, plus 1 when the fraction left is above 0.
    static int ceilToInt(double d);
    // d rounded toward minus infinity (-2.5 gives -3.0, -3.0 stays).
    static double floorDouble(double d);

    Dimension* referenceSize;
    TilesArea area;

private:
    int maxZoom = DEFAULT_MAX_ZOOM;
};
