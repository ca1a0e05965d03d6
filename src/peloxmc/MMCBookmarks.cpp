// One bookmark and its record in the bookmark file.
#include "peloxmc/MMCBookmarks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mbase/Assert.h"
#include "mbase/Character.h"
#include "mbase/IOException.h"
#include "mbase/InputStream.h"
#include "mbase/OutputStream.h"
#include "mwtmaplet/MapletPanel.h"
#include "platform/text/NumberText.h"

namespace {

constexpr int TEXTS = 7;

// Reads exactly length bytes; false when the stream ended first or reported an error.
bool readExactly(InputStream* in, unsigned char* buffer, int length, Exception*& err)
{
    int done = 0;
    while (done < length) {
        int n = in->read(buffer, done, length - done, err);
        if (err || n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool readInt32(InputStream* in, int32_t& value, Exception*& err)
{
    unsigned char b[4];
    if (!readExactly(in, b, 4, err))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// The text as a record carries it: at most MAX_TEXT_LENGTH units, never cut between the two halves of a pair.
String recordText(const String& text)
{
    const int length = text.cutLength(MMCBookmarks::MAX_TEXT_LENGTH);
    return length == text.length() ? text : text.substring(0, length);
}

// Reads a text of length units: the first MAX_TEXT_LENGTH of them are kept (never the high half of a pair alone),
// the rest is passed over in steps, so that a long text that another writer stored costs no more memory and the
// records after it stay readable. False when the stream ended first or reported an error.
bool readText(InputStream* in, int32_t length, String& text, Exception*& err)
{
    const int kept = length < MMCBookmarks::MAX_TEXT_LENGTH ? length : MMCBookmarks::MAX_TEXT_LENGTH;
    std::string bytes(static_cast<size_t>(kept) * 2, '\0');
    if (!readExactly(in, reinterpret_cast<unsigned char*>(&bytes[0]), kept * 2, err))
        return false;
    std::u16string units;
    for (int k = 0; k < kept; ++k) {
        char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                           static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
        // A text holds no 0 unit: it would end the name for everyone reading up to the terminator.
        units += c != 0 ? c : u'\xFFFD';
    }
    if (kept < length && !units.empty() && Character::isHighSurrogate(units.back()))
        units.pop_back();
    text = String(units.c_str());
    unsigned char skipped[512];
    for (int64_t left = (static_cast<int64_t>(length) - kept) * 2; left > 0;) {
        const int step = static_cast<int>(left < static_cast<int64_t>(sizeof skipped) ? left : sizeof skipped);
        if (!readExactly(in, skipped, step, err))
            return false;
        left -= step;
    }
    return true;
}

void writeInt32(OutputStream* out, int32_t value, Exception*& err)
{
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out->write(b, 4, err);
}

} // namespace

MMCBookmarks::MMCBookmarks(const String& name, double x, double y, double viewLeft, double viewTop, double viewRight,
                           double viewBottom)
    : name(name), x(x), y(y), viewLeft(viewLeft), viewTop(viewTop), viewRight(viewRight), viewBottom(viewBottom)
{
}

String MMCBookmarks::numberText(double value)
{
    return String(plat::gcvt(value, 16).c_str());
}

double MMCBookmarks::parseNumber(const String& text)
{
    return plat::parseDouble(text.c_str(), static_cast<size_t>(text.length()));
}

void MMCBookmarks::read(InputStream* in, Exception*& err)
{
    int32_t lengths[TEXTS];
    String texts[TEXTS];
    Exception* streamError = nullptr;
    bool whole = true;
    for (int i = 0; i < TEXTS && whole; ++i)
        whole = readInt32(in, lengths[i], streamError) && lengths[i] >= 0;
    for (int i = 0; i < TEXTS && whole; ++i)
        whole = readText(in, lengths[i], texts[i], streamError);
    int32_t readKind = 0;
    if (whole)
        whole = readInt32(in, readKind, streamError);
    if (streamError) {
        err = streamError;
        return;
    }
    if (!whole) {
        err = new IOException(String(u"Read error."));
        return;
    }
    name = texts[0];
    x = parseNumber(texts[1]);
    y = parseNumber(texts[2]);
    viewLeft = parseNumber(texts[3]);
    viewTop = parseNumber(texts[4]);
    viewRight = parseNumber(texts[5]);
    viewBottom = parseNumber(texts[6]);
    kind = readKind;
}

void MMCBookmarks::write(OutputStream* out, Exception*& err)
{
    const String texts[TEXTS] = {recordText(name),
                                 numberText(x),
                                 numberText(y),
                                 numberText(viewLeft),
                                 numberText(viewTop),
                                 numberText(viewRight),
                                 numberText(viewBottom)};
    for (const String& text : texts) {
        writeInt32(out, text.length(), err);
        if (err)
            return;
    }
    std::string bytes;
    for (const String& text : texts) {
        bytes.clear();
        for (int k = 0; k < text.length(); ++k) {
            bytes += static_cast<char>(text[k] & 0xFF);
            bytes += static_cast<char>(text[k] >> 8);
        }
        out->write(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), err);
        if (err)
            return;
    }
    writeInt32(out, kind, err);
}

bool MMCBookmarks::setFromView(MapletPanel* panel)
{
    Maplet* maplet = panel->maplet;
    maplet->lock.lock();
    const bool painted = maplet->painter != nullptr;
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    MASSERT_MSG(painted, "panel->panelTools->painter");
    MapTransform* view = maplet->canvas->getMapView();
    if (!view || !map) {
        delete view;
        return false;
    }
    x = map->xToWorld(view->centerX);
    y = map->yToWorld(view->centerY);
    // The screen's extent at the view's scale around its centre, not cut to the map's bounds, in whole and even
    // raster units (the height the nearest, the width no more than the screen's, so that the height sets the scale
    // again): a view restored from it saves the same rectangle again. The visible rectangle, cut to the map's
    // bounds and to whole units, made each restored view a little smaller and shifted than the one saved.
    const Rectangle& r = view->visibleRect;
    double halfWidth = r.width / 2.0, halfHeight = r.height / 2.0;
    if (view->scaleY > 0 && view->aspectFactor > 0 && view->canvas) {
        halfHeight = std::max(1.0, std::floor(view->canvas->height / view->scaleY / 2 + 0.5));
        const double scaleX = view->canvas->height / (2 * halfHeight) * view->aspectFactor;
        halfWidth = std::max(1.0, std::floor(view->canvas->width / scaleX / 2));
    }
    // The map's conversions from raster to world units, on doubles.
    auto worldX = [map](double rasterX) { return rasterX * map->scaleX + map->originX; };
    auto worldY = [map](double rasterY) { return (map->rasterHeight - rasterY) * map->scaleY + map->originY; };
    viewLeft = worldX(view->centerX - halfWidth);
    viewTop = worldY(view->centerY - halfHeight);
    viewRight = worldX(view->centerX + halfWidth);
    viewBottom = worldY(view->centerY + halfHeight);
    delete view;
    return true;
}
