// Font metrics from the platform font: read once at construction, widths measured on request.
#include "mawt/GdiFontMetrics.h"

#include "mbase/Character.h"
#include "platform/gdi/DeviceContext.h"

// Measuring needs a context with the font selected but no pixels, so a memory context stands in for the screen's.

GdiFontMetrics::GdiFontMetrics(const Font& f) : FontMetrics(f)
{
    plat::GdiFont* handle = font.getHandle();
    if (handle)
        metrics = handle->metrics();
}

bool GdiFontMetrics::getWidths(int widths[256])
{
    plat::GdiFont* handle = font.getHandle();
    if (!handle)
        return false;
    plat::DeviceContext dc;
    dc.selectFont(handle);
    bool ok = true;
    for (int c = 0; c < 256 && ok; c++) {
        plat::GdiSize size;
        MCHAR ch = (MCHAR)c;
        ok = dc.getTextExtent(&ch, 1, size);
        if (ok)
            widths[c] = size.cx;
    }
    return ok;
}

int GdiFontMetrics::stringWidth(const String& s)
{
    if (s.length() == 0)
        return 0;
    plat::GdiFont* handle = font.getHandle();
    if (!handle)
        return 0;
    plat::DeviceContext dc;
    dc.selectFont(handle);
    plat::GdiSize size = {0, 0};
    dc.getTextExtent(s.c_str(), s.length(), size);
    return size.cx;
}

bool GdiFontMetrics::getGlyphMetrics(uint32_t c, int& advance, int& leftBearing, int& blackWidth, int& ascent,
                                     int& height)
{
    MCHAR units[2];
    const int adv = stringWidth(String(units, Character::toChars(c, units)));
    advance = adv * 65536;
    ascent = getAscent() * 65536;
    height = getHeight() * 65536;
    plat::GdiFont* handle = font.getHandle();
    if (!handle || !handle->metrics().trueType) {
        leftBearing = 0;
        blackWidth = adv * 65536;
        return true;
    }
    plat::CharAbc abc = handle->charAbc(c);
    leftBearing = abc.a * 65536;
    blackWidth = (adv - abc.c - abc.a) * 65536;
    return true;
}
