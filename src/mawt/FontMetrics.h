// Measures text in one font.
#pragma once

#include "mawt/Font.h"
#include "mbase/Object.h"
#include "mbase/String.h"

class FontMetrics : public Object {
public:
    explicit FontMetrics(const Font& font) : font(font) {}
    ~FontMetrics() override = default;

    virtual int getAscent() = 0;
    virtual int getDescent() = 0;
    virtual int getMaxAscent() = 0;
    virtual int getMaxDescent() = 0;
    virtual int getHeight() = 0;
    virtual int getLeading() = 0;
    // The advance of each character 0 to 255; false when a measurement failed (the rest stay unfilled).
    virtual bool getWidths(int widths[256]) = 0;
    virtual int stringWidth(const String& s) = 0;
    // stringWidth of the one-character string.
    virtual int charWidth(MCHAR c);
    // All in 16.16: advance, bearing before the black box, the box's width, the font's ascent and height; c is a code
    // point (one beyond the first 65536 is one character).
    virtual bool getGlyphMetrics(uint32_t c, int& advance, int& leftBearing, int& blackWidth, int& ascent,
                                 int& height) = 0;

    const Font& getFont() const { return font; }

protected:
    Font font;
};
