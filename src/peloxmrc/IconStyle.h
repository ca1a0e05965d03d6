// One icon ready to draw: its symbol, the unscaled strip or logo, the scaled image and its hot spot.
#pragma once

#include "mawt/Point.h"
#include "mbase/Object.h"

class Image;
class MImageLib;

// The images are shared (the component's image cache owns them); copies copy all five fields.
class IconStyle : public Object {
public:
    // Symbol 0, no images, anchor (0, 0), opaque.
    IconStyle() = default;
    IconStyle(const IconStyle& other);
    IconStyle& operator=(const IconStyle& other);
    ~IconStyle() override = default;

    // No symbol (-1), no images, anchor (0, 0), opaque (255).
    virtual void reset();

    int symbolId = 0;
    MImageLib* baseImage = nullptr;
    // The image point placed on the object's position, in pixels of the scaled image.
    Point anchor{0, 0};
    Image* image = nullptr;
    // 0 to 255, 255 opaque.
    int transparency = 255;
};
