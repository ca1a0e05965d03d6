// The map widget that lays satellite pictures over the map.
#include "peloxmc/SatImageExtension.h"

#include <memory>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/GifCodec.h"
#include "mawt/Image.h"
#include "mbase/Double.h"
#include "mbase/Exception.h"
#include "mbase/InputStream.h"
#include "mbase/Log.h"
#include "mbase/Math.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mutil/Request.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/SatImage.h"
#include "peloxmc/UIHTTPRequest.h"
#include "peloxmc/UIMessage.h"
#include "peloxmc/UIRequestCommand.h"

namespace {

constexpr int LOG_ERROR = 4;
// A screen point whose map point gives, with the origin's, the metres of the view's diagonal.
constexpr int DIAGONAL_PIXELS = 100;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

String decimal(int value)
{
    String text;
    text.append(value);
    return text;
}

} // namespace

SatImageExtension::SatImageExtension() = default;

SatImageExtension::~SatImageExtension()
{
    // The fetch goes first, so that no answer can add a picture after the list is cleared.
    dropPending();
    component.clear();
}

void SatImageExtension::initSkin(MWTComponent* parentWidget, const String* skinName)
{
    MapletComponent::initSkin(parentWidget, skinName);
    // Read after the base set-up and passed on before any picture is added. Without a maplet the
    // canvas is null, and the component then skips its canvas calls.
    canvas = maplet ? maplet->canvas : nullptr;
    component.setCanvas(canvas);
    if (const String* base = getSkinString(String(u"SATIMAGE"))) {
        urlBase = *base;
        return;
    }
    logError(String(u"SatImageComponent initialized BUT no URL entry was set"));
}

int SatImageExtension::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    if (id != EVENT_FETCH)
        return MapletComponent::handleSkinEvent(id, source, x, y, flag, arg, event);
    // The event counts as handled even when requestImage finds no panel or view and starts
    // nothing.
    requestImage();
    return 1;
}

int SatImageExtension::bodyLimit(int width, int height)
{
    // Two bytes a pixel plus the headroom: 640 x 480 allows 614400 bytes and BODY_HEADROOM. The
    // cast comes before the products so that large sides cannot overflow an int.
    const int64_t bytes = static_cast<int64_t>(width) * height * 2 + BODY_HEADROOM;
    return Math::clampToInt(bytes);
}

CommandPanel* SatImageExtension::commandPanel() { return dynamic_cast<CommandPanel*>(panel); }

// Writes the requested fields only when it succeeds. takeAnswer relies on them later to limit the
// answer and to place the picture.
bool SatImageExtension::buildRequestUrl(String& url)
{
    VLKPMap* map = maplet ? maplet->map : nullptr;
    // The view returned by getMapView belongs to the caller, hence the unique_ptr.
    std::unique_ptr<MapTransform> view(map ? getMapView() : nullptr);
    if (!view || !canvas || view->scaleY <= 0)
        return false;
    const int width = canvas->width, height = canvas->height;
    int ax = 0, ay = 0, bx = 0, by = 0;
    view->screenToMap(0, 0, ax, ay);
    view->screenToMap(DIAGONAL_PIXELS, DIAGONAL_PIXELS, bx, by);
    // The distance is measured once, from the view's top left corner over 100 pixels each way,
    // then scaled up by the canvas height; the width plays no part.
    const double metres = map->getDistance(ax, ay, bx, by) * height * DIAGONAL_TO_SIDE;
    String mid, sid;
    // With any other application both values stay empty, and their parameters are still sent.
    if (PeloxMobileClient* client = dynamic_cast<PeloxMobileClient*>(application)) {
        mid = client->mid;
        sid = client->sessionId;
    }
    // urlBase comes without a scheme and must already hold the start of the query, since each
    // parameter appended below begins with an ampersand.
    url = String(u"http://") + urlBase;
    url.append(u"&x0=").append(MNET::URL::encodeQueryValue(Double::toString(map->xToWorld(view->centerX))));
    url.append(u"&y0=").append(MNET::URL::encodeQueryValue(Double::toString(map->yToWorld(view->centerY))));
    url.append(u"&clw_min0=").append(MNET::URL::encodeQueryValue(decimal(Math::truncate(metres))));
    url.append(u"&mid=").append(MNET::URL::encodeQueryValue(mid));
    url.append(u"&sid=").append(MNET::URL::encodeQueryValue(sid));
    url.append(u"&cgi=VemtrixGeoService&eventID=renderMapImage");
    url.append(u"&iw=").append(MNET::URL::encodeQueryValue(decimal(width)));
    url.append(u"&ih=").append(MNET::URL::encodeQueryValue(decimal(height)));
    url.append(u"&mime=image/gif");
    // The picture covers the whole canvas, also where the view reaches past the map's bounds (which the visible
    // rectangle stops at).
    int x1 = 0, y1 = 0;
    view->screenToMap(width, height, x1, y1);
    // In a turned view the far corner can have the smaller map coordinate, while SatImage's tests
    // need x0 <= x1 and y0 <= y1: ax = 500 and x1 = 200 are stored as 200 to 500.
    requestedX0 = ax < x1 ? ax : x1;
    requestedY0 = ay < y1 ? ay : y1;
    requestedX1 = ax < x1 ? x1 : ax;
    requestedY1 = ay < y1 ? y1 : ay;
    // The picture is as fine as the view it was asked for, whatever the view shows once it arrives.
    requestedScale = 1.0 / view->scaleY;
    // Kept because the canvas may have another size by the time the answer is checked.
    requestedWidth = width;
    requestedHeight = height;
    return true;
}

// The URL is built before the old fetch is dropped, so a failure here leaves a running fetch and
// its requested fields as they were. On success the new fetch replaces the old one, so at most one
// is pending.
void SatImageExtension::requestImage()
{
    CommandPanel* owner = commandPanel();
    String url;
    if (!owner || !buildRequestUrl(url))
        return;
    dropPending();
    pending = new Request();
    // Registered before the command starts, so that its completion cannot be missed.
    pending->setListener(this, true);
    UIHTTPRequest* fetch = new UIHTTPRequest(owner, pending, String(u"HTTP_IMAGE"));
    fetch->setAnswerLimit(bodyLimit(requestedWidth, requestedHeight));
    if (HttpURLConnection* connection = fetch->create(url))
        connection->setRequestMethod(String(u"GET"));
    // The command is remembered by key, not by pointer: isFetching and dropPending can then ask
    // for it after it has gone.
    fetchKey = fetch->getKey();
    fetch->start();
}

// Key 0 stands for no fetch started yet; an old key simply stops being live.
bool SatImageExtension::isFetching() const { return fetchKey != 0 && UIRequestCommand::isLiveKey(fetchKey); }

void SatImageExtension::dropPending()
{
    Request* r = pending;
    // Cleared before the command is deleted, because deleting it completes the request, and
    // notification ignores a request that is not pending.
    pending = nullptr;
    if (!r)
        return;
    r->setListener(this, false);
    // Its command completes it (without connection) as it goes.
    UIRequestCommand::deleteLive(fetchKey);
    // A fetch that had already succeeded holds a connection nobody has taken, so it is deleted
    // here.
    if (r->isProcessed() && r->status == 1)
        delete static_cast<HttpURLConnection*>(r->result);
    // Emptied before the release, so the request keeps no pointer to a deleted connection.
    r->result = nullptr;
    r->release();
}

int SatImageExtension::notification(ListenerSupport* source, MWORD, MWORD, MWORD w3, MWORD w4, MWORD, MWORD)
{
    Request* r = static_cast<Request*>(source);
    // A late call from a replaced request ends here, without touching the current one.
    if (r != pending)
        return 0;
    // w4 is the status and w3 the connection when that status is 1. Any other outcome gives null,
    // which takeAnswer passes over without a message.
    HttpURLConnection* connection = w4 == 1 ? dynamic_cast<HttpURLConnection*>(reinterpret_cast<Object*>(w3)) : nullptr;
    pending = nullptr;
    r->setListener(this, false);
    // The connection now belongs to this method, which deletes it after takeAnswer has closed the
    // body stream read from it.
    r->result = nullptr;
    r->release();
    takeAnswer(connection);
    delete connection;
    return 0;
}

// Answers false only for a body above limit. A read error ends the loop as the end of the stream
// does, leaving the bytes so far for the decoder to judge.
bool SatImageExtension::readBody(InputStream* stream, int limit, std::string& out)
{
    unsigned char block[4096];
    Exception* err = nullptr;
    for (;;) {
        const int n = stream->read(block, 0, static_cast<int>(sizeof block), err);
        if (err || n <= 0)
            break;
        // Tested before appending, so out never grows past limit: at 10000, two full blocks make
        // 8192 and a third is refused.
        if (out.size() + static_cast<size_t>(n) > static_cast<size_t>(limit)) {
            delete err;
            return false;
        }
        out.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
    }
    delete err;
    return true;
}

void SatImageExtension::takeAnswer(HttpURLConnection* connection)
{
    // The stream is owned here. An answer without a body leaves the map as it is, with no message.
    std::unique_ptr<InputStream> body(connection ? connection->getInputStream() : nullptr);
    if (!body)
        return;
    const String* type = connection->getHeaderField(String(u"content-type"));
    if (!type || !type->equals(u"image/gif")) {
        logError(String(u"Received unexpected content type: ") + (type ? *type : String()));
        showFailure();
        Exception* err = nullptr;
        // Each read asks for no more than what is left, so at most DRAIN_BYTES are taken from the
        // refused body.
        for (int left = DRAIN_BYTES; left > 0 && !err;) {
            unsigned char block[512];
            const int n = body->read(block, 0, left < 512 ? left : 512, err);
            if (n <= 0)
                break;
            left -= n;
        }
        delete err;
        return;
    }
    // The same formula and sizes as the limit given to the fetch in requestImage.
    const int limit = bodyLimit(requestedWidth, requestedHeight);
    std::string bytes;
    const bool whole = readBody(body.get(), limit, bytes);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    String problem;
    int width = 0, height = 0;
    // The sides are read from the header before decoding, because the memory for the pixels
    // follows from them and not from the number of bytes received.
    if (!whole)
        problem = String(u"more than ") + decimal(limit) + u" bytes";
    else if (Image::sniffFormat(data, length) != 1 || !GifCodec::readSize(data, length, width, height))
        problem = String(u"No GIF");
    else if (width > MAX_SIDE_FACTOR * static_cast<int64_t>(requestedWidth) ||
             height > MAX_SIDE_FACTOR * static_cast<int64_t>(requestedHeight))
        problem = String(u"a picture of ") + decimal(width) + u" x " + decimal(height) + u" pixels";
    Image* image = nullptr;
    // An empty problem means that the checks passed. A failed decode fills it, from the exception
    // if there is one, so the log below has a reason.
    if (problem.length() == 0) {
        Exception* err = nullptr;
        image = Image::createImage(data, length, 0, err);
        if (!image)
            problem = err ? err->getMessage() : String(u"GIF corrupt");
        delete err;
    }
    if (!image) {
        logError(String(u"PeloxMCPanel: failed to read image ") + problem);
        showFailure();
        return;
    }
    // Placed by the rectangle and scale stored with the request, so moving the map meanwhile does
    // not shift the picture. The component takes over the picture, and the picture its image.
    component.add(new SatImage(requestedX0, requestedY0, requestedX1, requestedY1, requestedScale, image));
}

void SatImageExtension::showFailure()
{
    if (CommandPanel* owner = commandPanel())
        UIMessage::open(owner, String(u"HTTP_IMAGE_FAILED"));
}

void SatImageExtension::setImagesVisible(bool show, bool remove)
{
    std::unique_ptr<MapTransform> view(getMapView());
    if (!view)
        return;
    // Not deleted here, and read only while view is alive.
    const Rectangle* visible = view->getVisibleRect();
    // The component wants edges, not sizes: x 100 and width 50 give right 150. The sum is made in
    // 64 bits and clamped, since it can pass the int range.
    component.setImagesVisible(show, remove, visible->x, visible->y,
                               Math::clampToInt(static_cast<int64_t>(visible->x) + visible->width),
                               Math::clampToInt(static_cast<int64_t>(visible->y) + visible->height));
}

SatImage* SatImageExtension::bringToFront()
{
    std::unique_ptr<MapTransform> view(getMapView());
    if (!view)
        return nullptr;
    // imageAt and setLevel lock separately, so setLevel checks the list again, and null is
    // returned if the picture is no longer shown.
    SatImage* picture = component.imageAt(view->centerX, view->centerY);
    if (picture && !component.setLevel(picture, 0))
        return nullptr;
    return picture;
}

void SatImageExtension::sendBack(SatImage* picture)
{
    // Accepts null, so the result of bringToFront can be passed on as it is. For a picture hidden
    // or deleted since, setLevel changes nothing.
    if (picture)
        component.setLevel(picture, SatImage::NEW_LEVEL);
}
