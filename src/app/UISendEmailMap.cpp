// The command behind the e-mail send dialog with a picture of the map.
#include "app/UISendEmailMap.h"

#include <cstdlib>
#include <memory>

#include "app/PhoneServices.h"
#include "mapengine/MapCanvas.h"
#include "mawt/Image.h"
#include "mawt/JpegCodec.h"
#include "mbase/Log.h"

namespace {

constexpr int LOG_ERROR = 4;

}  // namespace

// The encoded file lies on the C heap, hence free and not delete; without a picture, free of null
// does nothing.
UISendEmailMap::~UISendEmailMap() { free(picture); }

void UISendEmailMap::setTexts(String* routeText, String* fromName, String* toName, int pictureWidth,
                              int pictureHeight) {
    UISendRoute::setTexts(routeText, fromName, toName);
    width = pictureWidth;
    height = pictureHeight;
}

bool UISendEmailMap::takeMapPicture(MapCanvas* canvas) {
    // The old picture goes before a new one is tried, so a failed snapshot leaves null and a size
    // of 0, not an outdated map.
    free(picture);
    picture = nullptr;
    pictureBytes = 0;
    std::unique_ptr<Image> shot(canvas ? canvas->snapshot(width, height) : nullptr);
    if (!shot || !shot->bitmap) {
        Log::getLog()->log(String(u"No map picture to send: the map has not been drawn"), LOG_ERROR);
        return false;
    }
    // The sizes come from the snapshot itself, not from the command's width and height, so that
    // they agree with its pixels and stride.
    if (!JpegCodec::encode(shot->bitmap->pixels, shot->format, shot->bitmap->stride(), shot->getWidth(),
                           shot->getHeight(), PICTURE_QUALITY, picture, pictureBytes)) {
        Log::getLog()->log(String(u"No map picture to send: it could not be encoded"), LOG_ERROR);
        return false;
    }
    return true;
}

void UISendEmailMap::send(plat::WindowHandle window, const String& addresses) {
    PhoneServices().sendRouteEmailWithMap(window, addresses, route, from, to, picture, pictureBytes);
    pictureBytes = 0;
}
