// The client's vector map painter: the layered painter with its layers' attributes scaled to the screen's density.
#pragma once

#include <atomic>
#include <vector>

#include "maplet/MultiPainter.h"

class LayerAttributes;

// The four factors scale each layer's metres-per-pixel limits (range), the thresholds (first values) and widths
// (second values) of its width steps, and its label font. The two label fonts are "SansSerif" sizes scaled by the
// font factor, and a font factor above 1.5 doubles the label spacings (high resolution). Tiles-only hides every
// layer, so that only the raster tiles below show.
class MMCMultiPainter : public MultiPainter {
public:
    // The factors for a screen of dots per inch (96 is the reference density).
    struct Factors {
        double range;
        double first;
        double second;
        double font;
    };
    static Factors factorsFor(int dotsPerInch);

    MMCMultiPainter(Maplet* maplet, Properties* properties, const String& symbolPath, PointBuffer* pointBuffer,
                    double rangeFactor, double firstValueFactor, double secondValueFactor, double fontFactor);

    // The first time, the two label fonts at the font factor's size; then the base.
    void setMap(VLKPMap* map, MapCanvas* canvas) override;
    // Every flag 0 while tiles-only is set, the table following the map's layers first; otherwise the base decides.
    void getVisibleLayers(MapTransform* view, unsigned char* flags) override;
    // The base's assignment, then each record scaled once, and the label spacings for the font factor.
    void initialize(VLKPMap* map) override;

    // Set while the client shows raster tiles only; read by the next draw.
    void setTilesOnly(bool on) { tilesOnly.store(on); }
    bool isTilesOnly() const { return tilesOnly.load(); }

    const double rangeFactor;
    const double firstValueFactor;
    const double secondValueFactor;
    const double fontFactor;

private:
    void scale(LayerAttributes* attributes);

    std::atomic<bool> tilesOnly{false};
    bool fontsSet = false;
    // Records already scaled: a map described again with other layers gets its table anew from the same records,
    // which must not grow a second time.
    std::vector<LayerAttributes*> scaled;
};
