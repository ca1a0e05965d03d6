// The map widget that lays satellite pictures over the map: on request it asks the image server for a picture of the
// visible map at the canvas's size and keeps each picture that arrives on the map rectangle it shows.
#pragma once

#include <cstdint>
#include <string>

#include "mbase/String.h"
#include "mutil/Listener.h"
#include "mwtmaplet/MapletComponent.h"
#include "peloxmc/SatImageComponent.h"

class CommandPanel;
class HttpURLConnection;
class InputStream;
class MapCanvas;
class Request;
class SatImage;

// Threads: the skin event, the answer (the HTTP command completes the request on the UI thread) and the pictures'
// list all run on the UI thread; the canvas's render thread draws the pictures (SatImageComponent).
class SatImageExtension : public MapletComponent, public Listener {
public:
    // The skin event that fetches a picture of the visible map.
    static constexpr int EVENT_FETCH = -22;
    // Of an answer of another content type this much is read and dropped.
    static constexpr int DRAIN_BYTES = 4096;
    // The picture's body is refused beyond two bytes a canvas pixel (the most a GIF of the canvas's size takes: LZW
    // codes of at most 12 bits a pixel) and this much for its headers and colour tables.
    static constexpr int BODY_HEADROOM = 4096;
    // A picture wider or higher than this many times the canvas is refused before it is decoded.
    static constexpr int MAX_SIDE_FACTOR = 4;
    // The metres between the screen points (0, 0) and (100, 100), times this, give the metres a pixel row spans:
    // 1 / (100 * sqrt(2)).
    static constexpr double DIAGONAL_TO_SIDE = 0.007071135624381276;

    SatImageExtension();
    // Ends a fetch under way (its answer reaches nobody) and takes the pictures off the canvas.
    ~SatImageExtension() override;

    // After the map widget's: the canvas, and the image server's address "SATIMAGE" (logged when missing).
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // EVENT_FETCH fetches a picture of the visible map; the rest as the widget does.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // The pending fetch's request completed (w3 the result, w4 the status): the picture it brought, if any.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // The request's address for the current view ("http://", the address base, then the query), and the view's
    // visible map rectangle and scale as the picture's. False without a map or a view.
    bool buildRequestUrl(String& url);
    // Starts the fetch of a picture of the visible map through an HTTP command with the wait box "HTTP_IMAGE"; a
    // fetch under way is given up.
    void requestImage();
    // The last picture shown that holds the map point, or null; the picture put on the canvas again at level.
    SatImage* imageAt(int x, int y) { return component.imageAt(x, y); }
    bool setImageLevel(SatImage* picture, int level) { return component.setLevel(picture, level); }
    // The toolbar's "TOFRONT": the picture under the view's centre drawn over everything (level 0), or null when
    // none lies there. The pen lifted, sendBack puts it back at a new picture's level (one gone since is ignored).
    SatImage* bringToFront();
    void sendBack(SatImage* picture);
    // The pictures of the visible map taken off it (show false: deleted with remove, else hidden) or shown again.
    void setImagesVisible(bool show, bool remove);

    // Whether the HTTP command of the last fetch still runs.
    bool isFetching() const;
    SatImageComponent& getComponent() { return component; }
    const String& getUrlBase() const { return urlBase; }
    // The body's bound for a canvas of that size.
    static int bodyLimit(int width, int height);

    SatImageExtension(const SatImageExtension&) = delete;
    SatImageExtension& operator=(const SatImageExtension&) = delete;

private:
    // The answer's connection (null: the exchange failed or was cancelled, its own box told): the picture when the
    // content type is exactly "image/gif" and a GIF within the bounds decodes; else "HTTP_IMAGE_FAILED".
    void takeAnswer(HttpURLConnection* connection);
    // Reads stream to its end, at most limit bytes (more: false).
    static bool readBody(InputStream* stream, int limit, std::string& out);
    void showFailure();
    CommandPanel* commandPanel();
    // Lets go of the pending request (its listener first) and ends its HTTP command.
    void dropPending();

    // The image server's host and path up to the query.
    String urlBase;
    // The fetch under way (one reference held), and its HTTP command.
    Request* pending = nullptr;
    MUWORD fetchKey = 0;
    // The map rectangle and the scale (map units a pixel) of the view the pending fetch was asked for.
    int requestedX0 = 0;
    int requestedY0 = 0;
    int requestedX1 = 0;
    int requestedY1 = 0;
    double requestedScale = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    MapCanvas* canvas = nullptr;
    SatImageComponent component;
};
