// One icon ready to draw: its symbol, the unscaled strip or logo, the scaled image and its hot spot.
#include "peloxmrc/IconStyle.h"

IconStyle::IconStyle(const IconStyle& other)
    : Object(other), symbolId(other.symbolId), baseImage(other.baseImage), anchor(other.anchor),
      image(other.image), transparency(other.transparency)
{
}

IconStyle& IconStyle::operator=(const IconStyle& other)
{
    symbolId = other.symbolId;
    baseImage = other.baseImage;
    anchor.x = other.anchor.x;
    anchor.y = other.anchor.y;
    image = other.image;
    transparency = other.transparency;
    return *this;
}

void IconStyle::reset()
{
    symbolId = -1;
    baseImage = nullptr;
    anchor.x = 0;
    anchor.y = 0;
    image = nullptr;
    transparency = 255;
}
