// The demo's satellite image server: answers "renderMapImage" requests with a GIF of the asked window of the demo
// town in aerial colours, on 127.0.0.1 at a free port.
#pragma once

#include <functional>
#include <string>

#include "demo/DemoTileRenderer.h"
#include "support/LoopbackPeer.h"

class DemoImageServer {
public:
    // Bounds of a request: its head, and a picture's side in pixels.
    static constexpr size_t MAX_HEAD_BYTES = 8192;
    static constexpr int MAX_SIDE = 2048;
    // The most metres a picture may show from top to bottom.
    static constexpr int MAX_METRES = 20000000;

    // One picture asked for: the window's centre (arc minutes of longitude and latitude), the metres it shows from
    // top to bottom, and its size in pixels.
    struct Ask {
        double x0 = 0;
        double y0 = 0;
        int metres = 0;
        int width = 0;
        int height = 0;
    };

    // Reads a request head strictly: "GET <target> HTTP/1.<digit>" whose query (values percent-decoded) holds
    // "cgi=VemtrixGeoService", "eventID=renderMapImage", "mime=image/gif", the numbers "x0" and "y0", "clw_min0" of
    // 1 to MAX_METRES and "iw" and "ih" of 1 to MAX_SIDE; other parameters are passed by. Answers 0, or 400 with the
    // reason in error.
    static int readAsk(const std::string& head, Ask& out, std::string& error);

    // renderer is kept by reference; log gets one line per request (none of its identifiers) on the server's thread.
    DemoImageServer(const DemoTileRenderer& renderer, const DemoTileRenderer::Placement& placement,
                    std::function<void(const std::string&)> log);
    DemoImageServer(const DemoImageServer&) = delete;
    DemoImageServer& operator=(const DemoImageServer&) = delete;

    int port() const { return peer.port(); }
    // The picture of ask as a GIF file (empty when it cannot be made).
    std::string picture(const Ask& ask) const;

private:
    void serve(int fd);

    const DemoTileRenderer& renderer;
    DemoTileRenderer::Placement placement;
    std::function<void(const std::string&)> log;
    LoopbackPeer peer;  // last: its thread stops before the rest goes
};
