// Measures text in one font.
#include "mawt/FontMetrics.h"

int FontMetrics::charWidth(MCHAR c)
{
    return stringWidth(String(c));
}
