// Test fixture for the demo tiles: the tile tests' runtime with the bitmap image factory, and where a place of the
// demo town lies in the client's tile grid.
#pragma once

#include <cmath>
#include <string>

#include "bitmapgraphics/DibImage.h"
#include "demo/DemoTileRenderer.h"
#include "mawt/Image.h"
#include "mbase/Exception.h"
#include "mtiles/30/TileGrid.h"
#include "mtiles/30/TileRuntime.h"
#include "support/DemoMapLayers.h"

class DemoTileFixture : public TileRuntimeTest {
protected:
    void SetUp() override {
        TileRuntimeTest::SetUp();
        mapservice::serveDemoTown(service, town);
    }
    void startPackages() override {
        TileRuntimeTest::startPackages();
        DibImage::installFactory(0);
    }
    void stopTiles() override { DibImage::installFactory(-1); }

    DemoTileRenderer::Placement placement() const {
        return {service.originX, service.originY, service.scaleX, service.scaleY, service.rasterHeight};
    }

    // A raster point of the town as the client finds it on tiles of zoom z: the tile holding its world position
    // and the pixel within that tile (rows from the north).
    struct Place {
        int x = 0, y = 0, z = 0;
        int px = 0, py = 0;
    };
    Place placeOf(int rasterX, int rasterY, int z) {
        const double lon = service.originX + rasterX * service.scaleX;
        const double lat = service.originY + (service.rasterHeight - rasterY) * service.scaleY;
        TilesArea* area = grid.coverAtZoom(lon, lat, lon, lat, z);
        Place p;
        p.z = z;
        if (!area)
            return p;
        p.x = area->x0;
        p.y = area->y0;
        double west, south, east, north;
        TileGrid::tileBounds(p.x, p.y, z, west, south, east, north);
        p.px = static_cast<int>((lon - west) / (east - west) * DemoTileRenderer::SIDE);
        p.py = static_cast<int>((north - lat) / (north - south) * DemoTileRenderer::SIDE);
        return p;
    }

    // The colour (0xRRGGBB) of a pixel of a tile file as the client's image decoder reads it; -1 when it does not
    // decode.
    static int pixelOf(const std::string& file, int px, int py) {
        Exception* error = nullptr;
        Image* image = Image::createImage(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int>(file.size()),
                                          24, error);
        const bool decoded = image && !error && image->getWidth() == DemoTileRenderer::SIDE &&
                             image->getHeight() == DemoTileRenderer::SIDE;
        const int rgb = decoded ? image->getPixel(px, py) : -1;
        delete image;
        delete error;
        return rgb;
    }

    demo::DemoTown town;
    mapservice::MapServiceScript service;
    TileGrid grid;
};
