// The client's vector map painter: the layered painter with its layers' attributes scaled to the screen's density.
#include "peloxmc/MMCMultiPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "mapengine/VLKPMap.h"
#include "maplet/LayerAttributes.h"
#include "mbase/Math.h"

namespace {

constexpr double REFERENCE_DPI = 96.0;
constexpr double DENSE_SCREEN = 1.5;
constexpr double LABEL_FONT_SIZE = 10.0;

}  // namespace

MMCMultiPainter::Factors MMCMultiPainter::factorsFor(int dotsPerInch)
{
    double s = dotsPerInch > 0 ? dotsPerInch / REFERENCE_DPI : 1.0;
    return Factors{1.0 / s, 1.0 / s, s, s >= DENSE_SCREEN ? 2.0 : 1.0};
}

MMCMultiPainter::MMCMultiPainter(Maplet* maplet, Properties* properties, const String& symbolPath,
                                 PointBuffer* pointBuffer, double rangeFactor, double firstValueFactor,
                                 double secondValueFactor, double fontFactor)
    : MultiPainter(maplet, properties, symbolPath, pointBuffer), rangeFactor(rangeFactor),
      firstValueFactor(firstValueFactor), secondValueFactor(secondValueFactor), fontFactor(fontFactor)
{
}

void MMCMultiPainter::setMap(VLKPMap* m, MapCanvas* c)
{
    if (!fontsSet) {
        int size = Math::truncate(fontFactor * LABEL_FONT_SIZE);
        setLabelFonts(Font(u"SansSerif", 0, size, 0, true), Font(u"SansSerif:0", 0, size, 0, true));
        fontsSet = true;
    }
    MultiPainter::setMap(m, c);
}

void MMCMultiPainter::getVisibleLayers(MapTransform* v, unsigned char* flags)
{
    if (!tilesOnly.load())
        return MultiPainter::getVisibleLayers(v, flags);
    // As the base does: a map described anew with other layers gets its table first, so that the callers' walks
    // over the table stay within their arrays, which are sized for the map's layers.
    followLayers();
    std::fill(flags, flags + layerAttributeCount, 0);
}

void MMCMultiPainter::initialize(VLKPMap* m)
{
    MultiPainter::initialize(m);
    for (int i = 0; i < layerAttributeCount; i++) {
        LayerAttributes* a = layerAttributes[i];
        if (std::find(scaled.begin(), scaled.end(), a) != scaled.end())
            continue;
        scaled.push_back(a);
        scale(a);
    }
    setHiRes(fontFactor > DENSE_SCREEN);
}

void MMCMultiPainter::scale(LayerAttributes* a)
{
    if (a->minMetresPerPixel != -1.0)
        a->minMetresPerPixel *= rangeFactor;
    if (a->maxMetresPerPixel != -1.0)
        a->maxMetresPerPixel = std::trunc(a->maxMetresPerPixel * rangeFactor);
    for (int k = 0; k + 1 < a->widthStepCount; k += 2) {
        a->widthSteps[k] = std::max(1, Math::truncate(a->widthSteps[k] * firstValueFactor));
        int second = a->widthSteps[k + 1];
        a->widthSteps[k + 1] = Math::truncate(second * secondValueFactor) | (second & 1);
    }
    // Widths worked out for the old steps are not reused.
    a->cachedMetresPerPixel = -1.0;
    if (fontFactor != 1.0)
        a->font.setFont(a->font.getName().c_str(), a->font.getStyle(),
                        Math::truncate(a->font.getSize() * fontFactor), a->font.getAngle(), true);
}
