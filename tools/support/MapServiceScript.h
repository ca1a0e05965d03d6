// A scripted map service for vorlinkpeer::Peer: one small map served by area, with a record of what was asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/AnswerRecords.h"
#include "support/VorlinkPeer.h"

namespace mapservice {

// One object of a layer: its points in map raster units (one point for a point layer), an int and a text
// attribute.
struct MapObject {
    std::vector<std::pair<int, int>> points;
    int value = 0;
    std::u16string label;
    // The layer's further text fields, in order (missing ones are empty).
    std::vector<std::u16string> texts;
};

// A layer of the served map. type 1 is a point layer; 0 are lines or areas (closed lines), as the painter
// draws them. Objects are numbered by their position in the layer.
struct ServedLayer {
    std::u16string name;
    int type = 0;
    std::vector<MapObject> objects;
    // The int of the layer's own record (a layered painter's layer number).
    int number = 42;
    // When given, the layer's record holds these ints (fields "f0", "f1", ...) in place of the number.
    std::vector<int> record;
    // The objects' record is (0 text "description", 1 int "value") in place of (0 int "value", 1 text "name").
    bool textFirst = false;
    // Further text fields ("t0", "t1", ...) of the objects' record after those two, filled from MapObject::texts.
    int textFields = 0;
};

// A further map served under its own name and id (a dynamic map of the service).
struct ServedMap {
    std::u16string name;
    int mapId = 0;
    std::vector<ServedLayer> layers;
};

// A layer of count lines of points points each, in small steps from starts spread over the raster: a layer that
// fills the client's memory.
ServedLayer heavyLayer(const std::u16string& name, int count, int points);

// An area the client asked for.
struct AskedArea {
    int requestId = 0;
    int mapId = 0;
    int generation = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int metresPerPixel = 0;
    bool withScale = false;
    // Per layer: the detail level asked for, -2 for a layer not wanted.
    std::vector<int> levels;
    std::vector<int> options;
    bool wants(int layer) const { return layer < static_cast<int>(levels.size()) && levels[layer] != -2; }
};

// Layers the client released.
struct Released {
    int requestId = 0;
    int mapId = 0;
    // The layer bit bytes as sent (-1 alone: none given), and the layers whose bit is set.
    std::vector<int> layerBits;
    std::vector<int> layers;
};

// A generic call (10042) as the service read it.
struct GenericCall {
    int requestId = -1;
    // The call's name and its parameter "NB".
    std::string name;
    int flag = 0;
    // The record's fields in order.
    std::vector<vorlinkpeer::Value> fields;
    // A service call's wrapper (at least seven fields, the fifth "service" and the sixth "method"); service and
    // method are also read from a call of six such fields without a request record.
    bool wrapped = false;
    std::string service;
    std::string method;
    // 26 fields without names: an authentication request.
    bool authentication = false;
    // The wrapper's request record (its seventh field), null for other calls.
    const vorlinkpeer::Value* request() const { return wrapped ? &fields[6] : nullptr; }
};

// A log request: its key and its pairs in order.
struct LogEntry {
    std::string key;
    std::vector<std::pair<std::string, std::string>> values;
};

// What the service does with one service call: answers (the envelope of the call's service and method around
// response, under response's name or "response" when it has none), stays silent, or drops the connection.
struct Reply {
    // STATUS ends the call with the status answer (20100) of code instead of a record.
    enum Kind { ANSWER, SILENT, DROP, STATUS };
    Kind kind = ANSWER;
    int code = 0;
    answerrecords::Node response;
    bool serviceFound = true;
    // Six fields only: the response is left out.
    bool shortEnvelope = false;
    // No fields at all: a record without the envelope.
    bool emptyEnvelope = false;
};
using CallScript = std::function<Reply(const GenericCall&)>;

// Answers connect (20015), open map (20011, with the description), map area (20005: the objects of the wanted
// layers that touch the rectangle and have not been sent since the layer was last released, one objects answer
// per layer, then the status), release (20016), close (20004) and generic calls (10042): authentication records by
// position (authentication), service calls from the scripts set with onCall (keyed by service and method), the
// version check from updateCheck and "log" with an empty response unless scripted; other calls stay unanswered.
// Everything asked is recorded. Use it as the peer's script: Peer peer(transport, service.script()). The settings
// are read on the peer's thread: set them before the client asks, or under holdAreas.
class MapServiceScript {
public:
    // The small map "city" of version 3.7 on a 4096 x 4096 raster: areas "water" (two closed shapes), lines
    // "roads" (a grid of six streets) and points "towns" (four places), spread over the raster's quarters.
    MapServiceScript();
    MapServiceScript(const MapServiceScript&) = delete;
    MapServiceScript& operator=(const MapServiceScript&) = delete;

    vorlinkpeer::Peer::Script script();
    void handle(vorlinkpeer::Peer& peer, const vorlinkpeer::Frame& frame);

    // The map description. The world position of raster point (x, y) is (x * scaleX + originX,
    // (rasterHeight - y) * scaleY + originY) arc minutes.
    std::u16string mapName = u"city";
    double version = 3.7;
    int mapId = 5;
    int rasterWidth = 4096;
    int rasterHeight = 4096;
    double originX = 600.0;
    double originY = 3000.0;
    double scaleX = 0.001;
    double scaleY = 0.001;
    std::vector<ServedLayer> layers;
    // Further maps, opened by their names; their areas are answered by their ids. Set before the client asks.
    std::vector<ServedMap> dynamicMaps;

    // While false (a long-running service), nothing asked is kept: no areas, releases, calls, logs or names of
    // opened maps. Set before the client asks.
    bool recording = true;

    // The status of each area answer (0: success).
    int areaStatus = 0;

    // The answer to an authentication request; silent: none.
    answerrecords::Authentication authentication;
    bool silentAuthentication = false;
    // The answer to "checkPeloxMobileClientVersion" of "PeloxAuthenticationService" unless a script is set.
    answerrecords::UpdateCheck updateCheck;
    // The script for the calls of service and method (replacing an earlier one).
    void onCall(const std::string& service, const std::string& method, CallScript script);

    // Generic calls and log requests so far, in order, and bounded waits for them.
    std::vector<GenericCall> calls();
    bool waitCalls(size_t n, int ms);
    std::vector<LogEntry> logs();
    bool waitLogs(size_t n, int ms);
    // What differed in the last authentication record from its layout (26 unnamed fields: 2 strings, 11 string
    // arrays, 8 strings, an int, 3 strings, a string array); empty when it matched.
    std::string authenticationProblem();
    // Sends a record without a request (id -1) under callName (empty: the name of the last call seen) on the
    // last connection; false when no call has come yet.
    bool push(const std::vector<answerrecords::Node>& fields, const std::u16string& callName = u"",
              bool serviceFound = true);

    // While held, area requests are recorded but not answered until answerHeldAreas (never, for a silent
    // service).
    void holdAreas(bool hold);
    void answerHeldAreas();

    // While held, open requests are recorded but their descriptions wait for answerHeldDescriptions.
    void holdDescriptions(bool hold);
    void answerHeldDescriptions();

    // What was asked, in order.
    std::vector<AskedArea> areas();
    std::vector<Released> releases();
    int openCount();
    int closeCount();
    // The names asked for by open requests, in order.
    std::vector<std::u16string> openedNames();
    // Wait at most ms for n recorded areas / releases.
    bool waitAreas(size_t n, int ms);
    bool waitReleases(size_t n, int ms);
    // Objects of layer sent so far (since its last release).
    int sentObjects(int layer);

    // The description's body (after the answer id 20111) for an open request.
    std::string descriptionBody(int requestId) const;
    // The objects answer of layer for an area; the objects put in it are marked as sent.
    std::string objectsAnswer(int layer, const AskedArea& area);

private:
    // The description of a map of that name, id and layers for an open request.
    std::string describe(int requestId, const std::u16string& name, int id,
                         const std::vector<ServedLayer>& mapLayers) const;
    // The objects answer of layer of a map for an area, marking the objects put in it as sent.
    std::string objectsOf(int id, const std::vector<ServedLayer>& mapLayers, std::vector<std::vector<bool>>& sentOf,
                          int layer, const AskedArea& area);
    const ServedMap* dynamicMap(const std::u16string& name) const;
    const ServedMap* dynamicMap(int id) const;
    void answerCall(vorlinkpeer::Peer& peer, const vorlinkpeer::Frame& frame);
    void answerArea(vorlinkpeer::Peer& peer, const AskedArea& area);
    // The size in id bytes of an object number of a layer (0 for points unless ids are fixed).
    int idBytes(const ServedLayer& layer) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<AskedArea> areas_;
    std::vector<Released> releases_;
    std::vector<AskedArea> held_;
    std::vector<int> heldOpens_;
    bool holdOpens_ = false;
    std::vector<std::vector<bool>> sent_;
    std::map<int, std::vector<std::vector<bool>>> dynamicSent_;
    std::vector<std::u16string> openedNames_;
    vorlinkpeer::Peer* peer_ = nullptr;
    bool hold_ = false;
    bool idsFixed_ = false;
    int opens_ = 0;
    int closes_ = 0;
    std::map<std::pair<std::string, std::string>, CallScript> scripts_;
    std::vector<GenericCall> calls_;
    std::vector<LogEntry> logs_;
    std::string authProblem_;
    std::u16string lastCallName_;
    vorlinkpeer::Peer* callPeer_ = nullptr;
};

} // namespace mapservice
