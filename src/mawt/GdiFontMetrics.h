// Font metrics from the platform font: read once at construction, widths measured on request.
#pragma once

#include "mawt/FontMetrics.h"
#include "platform/gdi/GdiFont.h"

class GdiFontMetrics : public FontMetrics {
public:
    explicit GdiFontMetrics(const Font& font);

    int getAscent() override { return metrics.ascent; }
    int getDescent() override { return metrics.descent; }
    int getMaxAscent() override { return metrics.ascent; }
    int getMaxDescent() override { return metrics.descent; }
    int getHeight() override { return metrics.height; }
    int getLeading() override { return metrics.internalLeading; }
    bool getWidths(int widths[256]) override;
    // 0 for the empty string.
    int stringWidth(const String& s) override;
    bool getGlyphMetrics(uint32_t c, int& advance, int& leftBearing, int& blackWidth, int& ascent,
                         int& height) override;

private:
    plat::TextMetrics metrics = {};
};
