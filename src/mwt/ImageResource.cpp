// A use-counted image strip handed out by the application context.
#include "mwt/ImageResource.h"

ImageResource::ImageResource(Image* image, int cells, const String& name)
    : MImageLib(image, cells, true), name(name) {}
