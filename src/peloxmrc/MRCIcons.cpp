// The map rendering component's icons: symbols from strips of ten with their hot-spot resources, logos from URLs,
// scaled and cached, and the fallback icon of the skin.
#include <algorithm>

#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Point.h"
#include "mawt/Rectangle.h"
#include "maplet/Maplet.h"
#include "mbase/Log.h"
#include "mbase/Properties.h"
#include "mnet/URL.h"
#include "mutil/MImageLib.h"
#include "mwt/AppContext.h"
#include "mwt/ImageResource.h"
#include "peloxmrc/IconStyle.h"
#include "peloxmrc/MRC.h"

namespace {

void logError(const String& text) { Log::getLog()->log(text, 4); }

const MCHAR* const NO_FALLBACK = u"no MRC fallback icon defined, showing nothing.";

// The next comma-separated decimal int of text from pos on; false at the end or at a token that is no number.
bool nextInt(const String& text, int& pos, int& out)
{
    // Leading blanks and commas are skipped and pos is left behind the number, so repeated calls
    // walk the list: "12, -7" gives 12, then -7, then false.
    int n = text.length();
    while (pos < n && (text[pos] == u' ' || text[pos] == u','))
        pos++;
    if (pos >= n)
        return false;
    bool negative = text[pos] == u'-';
    if (negative)
        pos++;
    long long v = 0;
    int digits = 0;
    // Nine digits at most keep the value within an int. A tenth digit ends the loop and is then
    // refused below as a character that is no separator.
    for (; pos < n && text[pos] >= u'0' && text[pos] <= u'9' && digits < 9; pos++, digits++)
        v = v * 10 + (text[pos] - u'0');
    if (digits == 0 || (pos < n && text[pos] != u',' && text[pos] != u' '))
        return false;
    out = static_cast<int>(negative ? -v : v);
    return true;
}

// The side of a strip's cells: square cells as high as the strip, or the whole image.
void cellSize(const MImageLib* strip, int& width, int& height)
{
    height = strip->height;
    // A strip of 320 by 32 has cells of 32 by 32, while an image of 50 by 32 is one cell of its
    // full size. The height must not be zero here, and getIconCell has to divide the strip in the
    // same way.
    width = strip->width % strip->height == 0 ? strip->height : strip->width;
}

}  // namespace

bool MRC::isAcceptableLogoUrl(const String& url)
{
    if (url.length() > MAX_LOGO_URL)
        return false;
    int start;
    if (url.startsWith(u"http://"))
        start = 7;
    else if (url.startsWith(u"https://"))
        start = 8;
    else
        return false;
    if (start >= url.length() || url[start] == u'/')
        return false;
    for (int i = start; i < url.length(); i++) {
        MCHAR c = url[i];
        if (c < 0x21 || c == u'\\' || c == 0x7F)
            return false;
    }
    // No ".." step in the path, plain or escaped.
    String lower(url);
    // Lower case lets the escaped patterns below match "%2E" as well as "%2e".
    lower.toLowerCase();
    for (const MCHAR* dots : {u"/../", u"/%2e%2e/", u"/.%2e/", u"/%2e./"}) {
        if (lower.indexOf(String(dots), start) >= 0)
            return false;
    }
    // A closing ".." has no slash after it, so the search above does not find it.
    for (const MCHAR* tail : {u"/..", u"/%2e%2e", u"/.%2e", u"/%2e."}) {
        if (lower.endsWith(tail))
            return false;
    }
    return true;
}

double MRC::getIconScale() { return iconScale; }

// A scale of zero or less stands for the component's own iconScale. The result is cut to whole
// tenths and capped at 10: 0.25 gives 2, and 3.0 gives 10.
int MRC::getIconScaleTenths(double scale)
{
    double s = scale <= 0 ? iconScale : scale;
    return static_cast<int>(std::min(s, 1.0) * 10.0);
}

Image* MRC::getIconCell(MImageLib* strip, int index)
{
    if (!strip || strip->width <= 0 || strip->height <= 0)
        return nullptr;
    int w = strip->width, h = strip->height;
    if (w % h != 0)
        return strip->getCellImage(Rectangle(0, 0, w, h));
    int cells = w / h;
    // The product is computed in 64 bits so that a large index cannot overflow. Adding cells
    // before the second modulo brings negative indexes into range: with ten cells, 12 becomes 2
    // and -1 becomes 9.
    if (index < 0 || static_cast<long long>(index + 1) * h > w) {
        logError(String(u"invalid icon nr, using modulo"));
        index = (index % cells + cells) % cells;
    }
    return strip->getCellImage(Rectangle(index * h, 0, h, h));
}

Image* MRC::scaleImage(Image* image, double factor)
{
    // Written as a negated comparison so that a NaN factor is refused too; the size test below
    // does the same. Sizes are checked as doubles, before the casts to int could overflow.
    if (!image || !(factor > 0))
        return nullptr;
    double fw = image->getWidth() * factor, fh = image->getHeight() * factor;
    if (!(fw >= 1 && fh >= 1) || fw > Image::MAX_SIDE || fh > Image::MAX_SIDE)
        return nullptr;
    int w = static_cast<int>(fw), h = static_cast<int>(fh);
    Image* scaled = Image::createImage(w, h, 0);
    if (!scaled)
        return nullptr;
    if (Graphics* g = scaled->getGraphics(nullptr)) {
        g->drawImage(image, 0, 0, w, h, 0, 0, image->getWidth(), image->getHeight(), 256);
        delete g;
    }
    if (image->hasTransparentColor()) {
        Color key;
        // The transparent colour is read back from the bottom right pixel of the scaled image, so
        // that corner has to show the background.
        key.setRGB(scaled->getPixel(w - 1, h - 1));
        scaled->setTransparentColor(key);
    }
    return scaled;
}

IconStyle* MRC::getFallbackIcon()
{
    iconLock.lock();
    if (!fallbackMade) {
        fallbackMade = true;
        fallbackIcon = new IconStyle;
        // The skin strings are looked up through the panel when there is one, otherwise through
        // this component.
        MWTComponent* owner = panel ? static_cast<MWTComponent*>(panel) : this;
        String* name = owner->getSkinString(String(u"MRC_FALLBACK_ICON"));
        if (!name || name->length() == 0 || !application) {
            logError(String(NO_FALLBACK));
        } else {
            fallbackImage = application->getImage(*name, nullptr, false, 0, 1, nullptr);
            if (fallbackImage && fallbackImage->width > 0 && fallbackImage->height > 0) {
                fallbackIcon->baseImage = fallbackImage;
                fallbackIcon->image = fallbackImage->sourceImage;
            }
        }
        if (String* hs = owner->getSkinString(String(u"HS_MRC_FALLBACK_ICON"))) {
            int pos = 0, x = 0, y = 0;
            // The anchor is set only when both numbers can be read; half a pair changes nothing.
            if (nextInt(*hs, pos, x) && nextInt(*hs, pos, y)) {
                fallbackIcon->anchor.x = x;
                fallbackIcon->anchor.y = y;
            }
        }
    }
    IconStyle* icon = fallbackIcon;
    iconLock.unlock();
    return icon;
}

// Loads the hot spots of a whole strip at once, with iconLock held by loadIcon. For symbol 123 the
// resource is the stem followed by 12, and its "HS" list gives x and y in turn for symbols 120 to
// 129.
void MRC::readHotSpots(const String& stem, int symbolId)
{
    if (!application)
        return;
    int first = symbolId / 10 * 10;
    Properties* table = application->loadProperties(stem + (symbolId / 10), false, false);
    if (!table)
        return;
    if (String* list = table->getProperty(String(u"HS"))) {
        int pos = 0, x = 0, y = 0;
        // Reading stops at the first missing or malformed number; the pairs before it are kept.
        for (int n = first; n < first + 10 && nextInt(*list, pos, x) && nextInt(*list, pos, y); n++)
            hotSpots.put(new String(String(u"HS_") + n), new Point(x, y), true, true);
    }
    application->releaseProperties(table);
}

// Fills icon from a symbol cell or, when logoUrl is long enough, from a logo. The returned flag
// tells whether the base image was found; when it was not, the fallback icon is copied in and the
// result is false.
bool MRC::loadIcon(IconStyle* icon, const MCHAR* symbolStem, const MCHAR* hotSpotStem, int symbolId,
                   const String& logoUrl, double scale, int transparency, int minSize)
{
    iconLock.lock();
    bool result = true;
    iconKey.clear();
    icon->reset();
    icon->transparency = transparency;
    int symbol = symbolId;
    MImageLib* base = nullptr;
    bool logo = logoUrl.length() >= 8;
    if (!logo) {
        if (symbolId < 0 || symbolId > MAX_SYMBOL) {
            result = false;
        } else {
            // The strip is chosen by the tens and the cell by the last digit: symbol 123 is cell 3
            // of the strip numbered 12.
            String name = String(symbolStem ? symbolStem : symbolPrefix.c_str()) + (symbolId / 10) + u".gif";
            base = maplet ? maplet->getResourceImage(name, &iconKey, false, 0, 10) : nullptr;
            result = base != nullptr;
        }
        if (base) {
            String key = String(u"HS_") + symbolId;
            // The first symbol asked for from a strip brings in its neighbours' hot spots too. A
            // symbol without one keeps the anchor that reset left.
            if (!hotSpots.get(&key))
                readHotSpots(String(hotSpotStem ? hotSpotStem : hotSpotPrefix.c_str()), symbolId);
            if (Point* spot = static_cast<Point*>(hotSpots.get(&key))) {
                icon->anchor.x = spot->x;
                icon->anchor.y = spot->y;
            }
        }
    } else if (!isAcceptableLogoUrl(logoUrl)) {
        // Its user part and query may carry a password or identifiers.
        const String shown = MNET::URL::forLog(logoUrl);
        logError(String(u"logo URL refused: ") + shown.substring(0, std::min(shown.length(), 80)));
        result = false;
    } else {
        base = maplet ? maplet->getResourceImage(logoUrl, &iconKey, false, 1, 1) : nullptr;
        result = base != nullptr;
        // A logo has no number of its own; zero makes getIconCell take the first cell.
        symbol = 0;
    }
    // An image without pixels is no image: nothing is divided by its size.
    if (base && (base->width <= 0 || base->height <= 0)) {
        base = nullptr;
        result = false;
    }
    if (!base) {
        // getFallbackIcon takes iconLock itself, so the lock is let go before the call.
        iconLock.unlock();
        IconStyle* fallback = getFallbackIcon();
        *icon = *fallback;
        icon->transparency = transparency;
        if (!fallback->image)
            logError(String(NO_FALLBACK));
        return result;
    }
    int cw = 0, ch = 0;
    cellSize(base, cw, ch);
    if (logo) {
        // Logos have no hot-spot resource, so the middle of the cell serves as anchor, still in
        // unscaled pixels.
        icon->anchor.x = cw / 2;
        icon->anchor.y = ch / 2;
    }
    icon->baseImage = base;
    // The size: at least minSize pixels high (or wide, for a narrow icon), never beyond the cell's own size.
    int w = static_cast<int>(cw * scale), h = static_cast<int>(ch * scale);
    // t is the target width, from which the factor follows. A 40 by 40 cell at scale 0.5 with
    // minSize 24 shrinks to 20 by 20, so t is 20 * 24 / 20 = 24 and f is 0.6. A 20 by 40 cell with
    // minSize 16 shrinks to 10 by 20 and takes the first branch: t is 16, f is 0.8. The test for h
    // below 1 keeps the last branch from dividing by zero.
    int t;
    if (w < minSize && w < h)
        t = minSize;
    else if (h >= minSize)
        t = w;
    else if (h < 1)
        t = minSize;
    else
        t = static_cast<int>(static_cast<long long>(w) * minSize / h);
    double f = std::min(1.0, static_cast<double>(t) / cw);
    // A logo is scaled with the lines; the hot spot follows the image's own factor.
    double factor = logo ? f * lineWidthFactor : f;
    // The key names everything the image depends on: the requested scale and minimum size as well.
    String sizes;
    // The argument -1.0 selects iconScale. Symbol 12 with an iconScale of 0.5 and a factor of 0.6
    // adds "|12|5|600" to the key.
    sizes.append(u'|').append(symbol).append(u'|').append(getIconScaleTenths(-1.0));
    sizes.append(u'|').append(static_cast<int>(factor * 1000.0));
    String cacheKey(iconKey);
    cacheKey.append(logoUrl).append(sizes);
    Image* image = static_cast<Image*>(iconImages.get(&cacheKey));
    if (!image) {
        image = scaleImage(getIconCell(base, symbol % 10), factor);
        if (!image)
            logError(String(u"could not get image ") + iconKey + MNET::URL::forLog(logoUrl) + sizes);
        else
            iconImages.put(new String(cacheKey), image, true, true);
    }
    icon->symbolId = symbol;
    // The icon gets the pointer that the cache holds, not a copy, so icons with the same key share
    // one image.
    icon->image = image;
    // The anchor was in pixels of the unscaled cell until now; it takes the image's factor so that
    // it stays on the same spot of the picture.
    icon->anchor.x = static_cast<int>(icon->anchor.x * factor);
    icon->anchor.y = static_cast<int>(icon->anchor.y * factor);
    iconLock.unlock();
    return result;
}

void MRC::clearIcons()
{
    iconLock.lock();
    iconImages.clear(true, true);
    hotSpots.clear(true, true);
    // The fallback icon goes before fallbackImage is released, because its image and baseImage
    // point into it.
    delete fallbackIcon;
    fallbackIcon = nullptr;
    if (fallbackImage && application)
        application->releaseImage(fallbackImage);
    fallbackImage = nullptr;
    iconLock.unlock();
}
