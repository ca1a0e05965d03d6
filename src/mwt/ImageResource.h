// A use-counted image strip handed out by the application context under the resource name it was loaded from.
#pragma once

#include "mbase/String.h"
#include "mutil/MImageLib.h"

class ImageResource : public MImageLib {
public:
    // Takes ownership of image; the strip's transparent colour is its bottom-right pixel.
    ImageResource(Image* image, int cells, const String& name);

    String name;
    // Holders of the resource; guarded by the application context's resource lock.
    int useCount = 0;
};
