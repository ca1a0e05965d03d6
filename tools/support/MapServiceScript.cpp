// A scripted map service for vorlinkpeer::Peer: one small map served by area, with a record of what was asked.
#include "support/MapServiceScript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using answerrecords::Node;
using vorlinkpeer::Frame;
using vorlinkpeer::Out;
using vorlinkpeer::Peer;

namespace mapservice {

ServedLayer heavyLayer(const std::u16string& name, int count, int points)
{
    ServedLayer layer{name, 0, {}};
    for (int k = 0; k < count; ++k) {
        MapObject line;
        int x = 100 + (k * 37) % 3000, y = 100 + (k * 53) % 3000;
        for (int i = 0; i < points; ++i)
            line.points.emplace_back(x + i * 3, y + (i % 7));
        line.value = k;
        layer.objects.push_back(line);
    }
    return layer;
}

namespace {

// Twelve significant digits without trailing zeros, so 0.5 is sent as "0.5"; the buffer holds the
// longest such text including sign and exponent.
std::string numberText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

MapObject shape(std::vector<std::pair<int, int>> points, int value, const std::u16string& label) {
    MapObject o;
    o.points = std::move(points);
    o.value = value;
    o.label = label;
    return o;
}

// Signed big-endian of width bytes.
void putDelta(Out& o, int64_t v, int width) {
    // The highest byte goes first, and negative values keep their two's complement form: -2 in two
    // bytes is FF FE. A width of 0 writes nothing, which objectsOf relies on for layers without
    // ids.
    for (int i = width - 1; i >= 0; --i)
        o.u8(static_cast<int>((v >> (8 * i)) & 0xFF));
}

// Packed coordinates: the narrowest of the byte, short and int step forms that holds every delta.
void putGeometry(Out& o, const std::vector<std::pair<int, int>>& points) {
    int n = static_cast<int>(points.size());
    // The point count has three forms. Up to 254 it is one byte; 255 announces a short holding n -
    // 32768, so 300 is written as 255, -32468. From 65535 on the short is 32767, itself a marker,
    // and the count follows as an int.
    if (n < 255) {
        o.u8(n);
    } else if (n - 32768 < 32767) {
        o.u8(255).i16(n - 32768);
    } else {
        o.u8(255).i16(32767).i32(n);
    }
    // Steps are computed in 64 bits because the difference of two ints can exceed an int.
    int64_t widest = 0;
    for (int i = 1; i < n; ++i) {
        widest = std::max<int64_t>(widest, std::llabs(static_cast<int64_t>(points[i].first) - points[i - 1].first));
        widest = std::max<int64_t>(widest, std::llabs(static_cast<int64_t>(points[i].second) - points[i - 1].second));
    }
    // The test uses the magnitude, so a step of -128 already takes two bytes although one would
    // hold it. One wide step widens all steps of the object.
    int width = widest < 128 ? 1 : widest < 32768 ? 2 : 4;
    // The width is written twice in one byte, shifted by three bits and unshifted: 1 gives 9, 2
    // gives 18 and 4 gives 36.
    o.u8((width << 3) | width);
    // The first point is absolute and the steps add up from it, so an object must have at least
    // one point.
    o.i32(points[0].first).i32(points[0].second);
    for (int i = 1; i < n; ++i) {
        putDelta(o, static_cast<int64_t>(points[i].first) - points[i - 1].first, width);
        putDelta(o, static_cast<int64_t>(points[i].second) - points[i - 1].second, width);
    }
}

// Compares the object's bounding box with the area, edges included: the lake, x 200 to 1200,
// touches an area whose left is 1200. A line whose box overlaps counts even if it does not cross
// the area itself. The object must have at least one point.
bool touches(const MapObject& o, const AskedArea& a) {
    int minX = o.points[0].first, maxX = minX, minY = o.points[0].second, maxY = minY;
    for (const auto& p : o.points) {
        minX = std::min(minX, p.first);
        maxX = std::max(maxX, p.first);
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    return minX <= a.right && maxX >= a.left && minY <= a.bottom && maxY >= a.top;
}

// Decodes UTF-8 sequences of one to three bytes, unlike the byte-wise helper of the same name in
// the demo searches. C3 A9 becomes (3 << 6) | 0x29 = 0xE9.
std::u16string utf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += c;
            i += 1;
        } else if (c < 0xE0 && i + 1 < s.size()) {
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (i + 2 < s.size()) {
            out += static_cast<char16_t>(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            // A sequence cut short at the end of the text stops the conversion; what was decoded
            // before it is kept.
            break;
        }
    }
    return out;
}

// The authentication record's field types in order.
std::vector<int> authenticationLayout() {
    // The groups add up to 2 + 11 + 8 + 1 + 3 + 1 = 26 fields, the count by which readCall
    // recognises an authentication. The two must change together.
    std::vector<int> types{6, 6};
    types.insert(types.end(), 11, 134);
    types.insert(types.end(), 8, 6);
    types.push_back(4);
    types.insert(types.end(), 3, 6);
    types.push_back(134);
    return types;
}

// Describes the first deviation from the expected layout, or returns an empty string when count,
// types and missing names all agree. The count is compared first, so the loop can index both lists
// alike.
std::string layoutProblem(const std::vector<vorlinkpeer::Value>& fields) {
    const std::vector<int> types = authenticationLayout();
    if (fields.size() != types.size())
        return "field count " + std::to_string(fields.size());
    for (size_t i = 0; i < types.size(); ++i) {
        if (fields[i].type != types[i])
            return "field " + std::to_string(i) + " type " + std::to_string(fields[i].type);
        if (!fields[i].name.empty())
            return "field " + std::to_string(i) + " named " + fields[i].name;
    }
    return "";
}

// Sorts a generic frame by its shape: a call that names service and method in fields 4 and 5, with
// or without a request record behind them, or an authentication of unnamed fields. Other shapes
// keep an empty service, which answerCall leaves unanswered.
GenericCall readCall(const Frame& f) {
    GenericCall c;
    c.requestId = f.requestId;
    c.name = f.text;
    auto nb = f.params.find("NB");
    c.flag = nb == f.params.end() ? 0 : std::atoi(nb->second.text.c_str());
    c.fields = f.fields;
    // The size test comes first because fields 4 to 6 are indexed after it. answerCall
    // dereferences request() for a log entry on the strength of this flag.
    c.wrapped = c.fields.size() >= 7 && c.fields[4].name == "service" && c.fields[5].name == "method" &&
                c.fields[6].type == 0;
    // A call without a request record (six fields) names its service and method too.
    const bool named = c.fields.size() >= 6 && c.fields[4].name == "service" && c.fields[5].name == "method";
    if (named) {
        c.service = c.fields[4].text;
        c.method = c.fields[5].text;
    }
    // Both conditions are needed: a named call could have 26 fields too, but its "service" and
    // "method" names rule it out in the loop.
    c.authentication = c.fields.size() == 26;
    for (const vorlinkpeer::Value& v : c.fields)
        c.authentication = c.authentication && v.name.empty();
    return c;
}

// The log request's key and its "LogValues" pairs.
LogEntry readLog(const vorlinkpeer::Value& request) {
    LogEntry e;
    if (const vorlinkpeer::Value* key = request.field("LogKey"))
        e.key = key->text;
    if (const vorlinkpeer::Value* values = request.field("LogValues")) {
        for (const vorlinkpeer::Value& pair : values->elements) {
            const vorlinkpeer::Value* k = pair.field("Key");
            const vorlinkpeer::Value* v = pair.field("Value");
            // A missing key or value becomes an empty text, so the entry has as many pairs as the
            // request.
            e.values.emplace_back(k ? k->text : "", v ? v->text : "");
        }
    }
    return e;
}

} // namespace

// Sets up the default map: two closed areas, six roads and four towns in a raster of about 4000 by
// 4000. Tests may count on these coordinates, values and labels.
MapServiceScript::MapServiceScript() {
    ServedLayer water{u"water", 0, {}};
    // The first point is repeated at the end to close the ring.
    water.objects.push_back(shape({{200, 200}, {1200, 200}, {1200, 900}, {200, 900}, {200, 200}}, 1, u"lake"));
    water.objects.push_back(
        shape({{2600, 2800}, {3800, 2700}, {3900, 3800}, {2700, 3900}, {2600, 2800}}, 2, u"bay"));
    ServedLayer roads{u"roads", 0, {}};
    for (int i = 0; i < 3; ++i) {
        // The roads lie at 800, 2000 and 3200 in both directions, with values from 10 eastwards
        // and from 20 northwards; the label numbers start at 1.
        int at = 800 + 1200 * i;
        roads.objects.push_back(shape({{100, at}, {2000, at + 40}, {4000, at}}, 10 + i, u"east " + std::u16string(1, u'1' + i)));
        roads.objects.push_back(shape({{at, 100}, {at + 30, 2000}, {at, 4000}}, 20 + i, u"north " + std::u16string(1, u'1' + i)));
    }
    // Type 1 objects are written as a bare position, so each town has a single point.
    ServedLayer towns{u"towns", 1, {}};
    towns.objects.push_back(shape({{1000, 1000}}, 5000, u"Alden"));
    towns.objects.push_back(shape({{3000, 1100}}, 800, u"Brook"));
    towns.objects.push_back(shape({{1100, 3000}}, 1200, u"Carrow"));
    towns.objects.push_back(shape({{3100, 3200}}, 300, u"Dunmere"));
    layers = {water, roads, towns};
}

Peer::Script MapServiceScript::script() {
    // The returned script keeps a pointer to this object, which therefore has to outlive the peer
    // that runs it.
    return [this](Peer& peer, const Frame& frame) { handle(peer, frame); };
}

// Size of an object id in the answers, taken from the whole layer and not from what is sent: 255
// objects need 1 byte, 256 need 2, 65536 need 3. Layers of type 1 carry no ids unless the client
// asked for them when opening the map. Reads idsFixed_, so callers hold mutex_.
int MapServiceScript::idBytes(const ServedLayer& layer) const {
    if (layer.type == 1 && !idsFixed_)
        return 0;
    size_t n = layer.objects.size();
    return n > 65535 ? 3 : n > 255 ? 2 : 1;
}

std::string MapServiceScript::descriptionBody(int requestId) const {
    return describe(requestId, mapName, mapId, layers);
}

// Writes the description body that follows the frame id. The client reads it by position, so the
// order of the writes is the format. The object descriptor of each layer has to match what
// objectsOf sends.
std::string MapServiceScript::describe(int requestId, const std::u16string& name, int id,
                                       const std::vector<ServedLayer>& mapLayers) const {
    Out o;
    o.u8(1).i32(requestId).i16(id).str(u"info");
    o.str(name).i16(1).str(u"s0").str(u"text").dbl(numberText(version));
    o.i32(rasterWidth).i32(rasterHeight).i32(1000);
    o.dbl(numberText(originX)).dbl(numberText(originY)).dbl(numberText(scaleX)).dbl(numberText(scaleY));
    o.i16(static_cast<int>(mapLayers.size()));
    for (const ServedLayer& l : mapLayers) {
        o.str(l.name).i32(static_cast<int64_t>(l.objects.size())).u8(l.type);
        // A layer without a record of its own gets one field "v" with its number; otherwise the
        // fields are called f0, f1 and so on, and the values follow in the same order.
        if (l.record.empty()) {
            o.descriptor({{4, u"v"}}).i32(l.number);
        } else {
            std::vector<std::pair<int, std::u16string>> fields;
            for (size_t i = 0; i < l.record.size(); ++i)
                fields.push_back({4, u"f" + utf16(std::to_string(i))});
            o.descriptor(fields);
            for (int v : l.record)
                o.i32(v);
        }
        // The same choice as in objectsOf: textFirst puts the text before the value, and the extra
        // texts t0, t1 and so on come last. Changing one side alone would make the client misread
        // the objects.
        std::vector<std::pair<int, std::u16string>> objectFields;
        if (l.textFirst)
            objectFields = {{6, u"description"}, {4, u"value"}};
        else
            objectFields = {{4, u"value"}, {6, u"name"}};
        for (int i = 0; i < l.textFields; ++i)
            objectFields.push_back({6, u"t" + utf16(std::to_string(i))});
        o.descriptor(objectFields);
    }
    o.descriptor({{4, u"v"}}).i32(42);
    return o.bytes();
}

std::string MapServiceScript::objectsAnswer(int layer, const AskedArea& area) {
    return objectsOf(mapId, layers, sent_, layer, area);
}

// Collects the objects of a layer that touch the area and have not been sent yet, marks them as
// sent and returns the finished frame. Asking for the same area again therefore yields a frame
// with count 0 until the layer is released or the map opened anew. layer must be a valid index
// into mapLayers.
std::string MapServiceScript::objectsOf(int id, const std::vector<ServedLayer>& mapLayers,
                                        std::vector<std::vector<bool>>& sentOf, int layer, const AskedArea& area) {
    const ServedLayer& l = mapLayers[layer];
    Out body;
    int count = 0;
    // Held for the whole collection, since a release or a new open changes the same flags, and
    // idBytes reads shared state as well.
    std::lock_guard<std::mutex> g(mutex_);
    int bytes = idBytes(l);
    if (sentOf.size() < mapLayers.size())
        sentOf.resize(mapLayers.size());
    // Growing the list keeps existing flags and adds new objects as unsent, so a layer may gain
    // objects between two answers.
    std::vector<bool>& sent = sentOf[layer];
    sent.resize(l.objects.size());
    // The count is sent as a signed short, hence the bound. Objects beyond it stay unmarked and go
    // out with the next request.
    for (size_t i = 0; i < l.objects.size() && count < 32767; ++i) {
        const MapObject& o = l.objects[i];
        if (sent[i] || !touches(o, area))
            continue;
        sent[i] = true;
        ++count;
        // The id is the object's index in the layer, so reordering a layer's objects while a
        // client is connected would change their ids.
        putDelta(body, static_cast<int64_t>(i), bytes);
        if (l.type == 1)
            body.i32(o.points[0].first).i32(o.points[0].second);
        else
            putGeometry(body, o.points);
        if (l.textFirst)
            body.str(o.label).i32(o.value);
        else
            body.i32(o.value).str(o.label);
        // Objects with fewer texts are filled up with empty ones, because the descriptor announces
        // textFields of them for each object.
        for (int t = 0; t < l.textFields; ++t)
            body.str(t < static_cast<int>(o.texts.size()) ? o.texts[t] : u"");
    }
    // The count stands before the objects but is known after them, which is why they are gathered
    // in a body of their own.
    return Out().i16(20104).i16(id).i16(layer).i16(count).raw(body.bytes()).i16(0).bytes();
}

// The result points into dynamicMaps and is valid as long as that list is not changed. With equal
// names the first map wins.
const ServedMap* MapServiceScript::dynamicMap(const std::u16string& name) const {
    for (const ServedMap& m : dynamicMaps)
        if (m.name == name)
            return &m;
    return nullptr;
}

const ServedMap* MapServiceScript::dynamicMap(int id) const {
    for (const ServedMap& m : dynamicMaps)
        if (m.mapId == id)
            return &m;
    return nullptr;
}

// Sends one objects frame for each wanted layer, even an empty one, and last the status frame with
// the request's id that closes the answer. An id that belongs to none of dynamicMaps is answered
// from the default layers. Must be called without mutex_, which objectsOf locks itself.
void MapServiceScript::answerArea(Peer& peer, const AskedArea& area) {
    if (const ServedMap* m = dynamicMap(area.mapId)) {
        std::vector<std::vector<bool>>* sentOf;
        {
            std::lock_guard<std::mutex> g(mutex_);
            // Just the lookup, which may insert an entry, happens under the lock; holding it
            // longer would deadlock in objectsOf.
            sentOf = &dynamicSent_[m->mapId];
        }
        for (int layer = 0; layer < static_cast<int>(m->layers.size()); ++layer) {
            if (area.wants(layer))
                peer.answer(objectsOf(m->mapId, m->layers, *sentOf, layer, area));
        }
        peer.answer(Out().i16(20100).i32(area.requestId).i16(areaStatus).str(u"").bytes());
        return;
    }
    for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
        if (area.wants(layer))
            peer.answer(objectsAnswer(layer, area));
    }
    peer.answer(Out().i16(20100).i32(area.requestId).i16(areaStatus).str(u"").bytes());
}

// Dispatches on the frame id. The cases that change state follow one order: update it under
// mutex_, wake the waiting test, then answer outside the lock. A test may thus see a request
// recorded before its answer has been sent.
void MapServiceScript::handle(Peer& peer, const Frame& f) {
    switch (f.id) {
    case 20015:
        peer.answer(Out().i16(20101).i32(f.requestId).i32(1).str(u"").str(u"map service 1.0")
                        .descriptor({{4, u"v"}}).i32(7).bytes());
        break;
    case 20011: {
        bool hold;
        // A name found in dynamicMaps gets that map; any other name opens the default one.
        const ServedMap* served = dynamicMap(utf16(f.text));
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (recording)
                openedNames_.push_back(utf16(f.text));
            if (served) {
                ++opens_;
                // A newly opened map starts empty on the client's side, so its objects have to be
                // sent again.
                dynamicSent_[served->mapId].clear();
                peer_ = &peer;
            }
        }
        if (served) {
            changed_.notify_all();
            peer.answer(Out().i16(20111).raw(describe(f.requestId, served->name, served->mapId, served->layers))
                            .bytes());
            break;
        }
        {
            std::lock_guard<std::mutex> g(mutex_);
            auto t = f.record.find("T");
            // The open request's "T" decides whether type 1 objects carry ids. The choice lasts
            // until the default map is opened again.
            idsFixed_ = t != f.record.end() && t->second.text == "1";
            sent_.assign(layers.size(), {});
            ++opens_;
            peer_ = &peer;
            // The flag is copied under the lock, so queueing the request here and skipping the
            // answer below rest on the same value.
            hold = holdOpens_;
            if (hold)
                heldOpens_.push_back(f.requestId);
        }
        changed_.notify_all();
        if (!hold)
            peer.answer(Out().i16(20111).raw(descriptionBody(f.requestId)).bytes());
        break;
    }
    case 20005: {
        AskedArea a;
        a.requestId = f.requestId;
        a.mapId = f.mapId;
        a.generation = f.generation;
        a.left = f.rect[0];
        a.top = f.rect[1];
        a.right = f.rect[2];
        a.bottom = f.rect[3];
        a.metresPerPixel = f.metresPerPixel;
        a.withScale = f.areaKind == -3;
        a.levels = f.levels;
        a.options = f.options;
        bool hold;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (recording)
                areas_.push_back(a);
            // Remembered for answerHeldAreas, which runs later and on the caller's thread.
            peer_ = &peer;
            hold = hold_;
            if (hold)
                held_.push_back(a);
        }
        changed_.notify_all();
        if (!hold)
            answerArea(peer, a);
        break;
    }
    case 20016: {
        {
            std::lock_guard<std::mutex> g(mutex_);
            Released r{f.requestId, f.mapId, f.layerBits, {}};
            if (sent_.size() < layers.size())
                sent_.resize(layers.size());
            // Bit i % 8 of byte i / 8 names layer i.
            for (size_t i = 0; i < 8 * f.layerBits.size(); ++i) {
                // A negative first element makes the loop skip each layer, so the release is
                // recorded without layers and the flags stay. Otherwise the bits are read: {5}
                // names layers 0 and 2, {0, 1} names layer 8.
                if (f.layerBits[0] < 0 || !((f.layerBits[i / 8] >> (i % 8)) & 1))
                    continue;
                r.layers.push_back(static_cast<int>(i));
                // Clearing the flags makes the layer's objects eligible for the next area answer.
                // Numbers beyond the map's layers are recorded but have no flags to clear.
                if (i < sent_.size())
                    sent_[i].assign(sent_[i].size(), false);
            }
            if (recording)
                releases_.push_back(r);
        }
        changed_.notify_all();
        peer.answer(Out().i16(20106).i32(f.requestId).i16(f.mapId).i16(0).i16(0).bytes());
        break;
    }
    case 10042:
        answerCall(peer, f);
        break;
    // Closing is counted and confirmed with status 0; the sent flags stay until the next open
    // resets them.
    case 20004:
        {
            std::lock_guard<std::mutex> g(mutex_);
            ++closes_;
        }
        changed_.notify_all();
        peer.answer(Out().i16(20100).i32(f.requestId).i16(0).str(u"").bytes());
        break;
    default:
        break;
    }
}

// Records a generic call and answers it. Authentication comes first, then a script registered for
// the service and method, then the built-in answers; whatever remains gets no reply.
void MapServiceScript::answerCall(Peer& peer, const Frame& f) {
    const GenericCall call = readCall(f);
    CallScript script;
    answerrecords::Authentication auth;
    answerrecords::UpdateCheck check;
    bool silentAuth;
    {
        // Everything the answer needs is copied here so that the script runs without mutex_. A
        // script may therefore call onCall, calls or push, which lock it themselves.
        std::lock_guard<std::mutex> g(mutex_);
        if (recording)
            calls_.push_back(call);
        // From here on push has a connection and a default call name.
        callPeer_ = &peer;
        lastCallName_ = utf16(call.name);
        // Holds the result of the latest authentication; a correct one clears an earlier problem.
        if (call.authentication)
            authProblem_ = layoutProblem(call.fields);
        if (recording && call.wrapped && call.method == "log")
            logs_.push_back(readLog(*call.request()));
        auto found = scripts_.find({call.service, call.method});
        if (found != scripts_.end())
            script = found->second;
        auth = authentication;
        check = updateCheck;
        silentAuth = silentAuthentication;
    }
    changed_.notify_all();
    const std::u16string name = utf16(call.name);
    if (call.authentication) {
        if (!silentAuth)
            peer.answer(answerrecords::genericAnswer(name, call.requestId, true,
                                                     answerrecords::authenticationAnswer(auth)));
        return;
    }
    if (call.service.empty())
        return;
    Reply reply;
    // A registered script takes precedence, so tests can replace the built-in update check and log
    // answers.
    if (script) {
        reply = script(call);
    } else if (call.service == "PeloxAuthenticationService" && call.method == "checkPeloxMobileClientVersion") {
        reply.response = answerrecords::updateCheckResponse(check);
    } else if (call.method == "log") {
        reply.response = answerrecords::record(u"response", {});
    } else {
        reply.kind = Reply::SILENT;
    }
    if (reply.kind == Reply::SILENT)
        return;
    if (reply.kind == Reply::DROP) {
        peer.closeConnection();
        return;
    }
    // Answers with a bare status frame carrying the script's code, in place of a service envelope.
    if (reply.kind == Reply::STATUS) {
        peer.answer(Out().i16(20100).i32(call.requestId).i16(reply.code).str(u"").bytes());
        return;
    }
    const std::u16string responseName = reply.response.name.empty() ? u"response" : reply.response.name;
    std::vector<Node> envelope =
        answerrecords::serviceEnvelope(utf16(call.service), utf16(call.method), reply.response, responseName);
    // Six fields are what a call without a request record has too, so the envelope ends before its
    // response. emptyEnvelope is applied afterwards and wins when both are set.
    if (reply.shortEnvelope)
        envelope.resize(6);
    if (reply.emptyEnvelope)
        envelope.clear();
    peer.answer(answerrecords::genericAnswer(name, call.requestId, reply.serviceFound, envelope));
}

// A second registration for the same service and method replaces the first. Calls already being
// answered keep the copy they took.
void MapServiceScript::onCall(const std::string& service, const std::string& method, CallScript script) {
    std::lock_guard<std::mutex> g(mutex_);
    scripts_[{service, method}] = std::move(script);
}

// Returns a copy, because the peer's thread may append while the caller looks through it.
std::vector<GenericCall> MapServiceScript::calls() {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
}

// n is the total since the start, not the number of new calls: with two recorded, waiting for 2
// returns at once. False means the time ran out, which is also the outcome when recording is off
// and the count does not grow.
bool MapServiceScript::waitCalls(size_t n, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return calls_.size() >= n; });
}

std::vector<LogEntry> MapServiceScript::logs() {
    std::lock_guard<std::mutex> g(mutex_);
    return logs_;
}

bool MapServiceScript::waitLogs(size_t n, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return logs_.size() >= n; });
}

std::string MapServiceScript::authenticationProblem() {
    std::lock_guard<std::mutex> g(mutex_);
    return authProblem_;
}

// Sends fields to the client unasked, with -1 where an answer has the id of its request. An empty
// callName reuses the name of the client's latest generic call. False when no such call has come
// yet.
bool MapServiceScript::push(const std::vector<Node>& fields, const std::u16string& callName, bool serviceFound) {
    Peer* peer;
    std::u16string name = callName;
    {
        std::lock_guard<std::mutex> g(mutex_);
        peer = callPeer_;
        if (name.empty())
            name = lastCallName_;
    }
    if (!peer)
        return false;
    peer->answer(answerrecords::genericAnswer(name, -1, serviceFound, fields));
    return true;
}

// Turning the hold off affects later requests; those already queued wait for answerHeldAreas.
void MapServiceScript::holdAreas(bool hold) {
    std::lock_guard<std::mutex> g(mutex_);
    hold_ = hold;
}

void MapServiceScript::answerHeldAreas() {
    std::vector<AskedArea> held;
    Peer* peer;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Swapping empties the queue in one step, so a request is answered once even if this is
        // called again. peer_ is set in the same locked block that queues a request, so it is not
        // null when there is something to answer.
        held.swap(held_);
        peer = peer_;
    }
    for (const AskedArea& a : held)
        answerArea(*peer, a);
}

// Holds back descriptions of the default map; maps from dynamicMaps are described at once
// regardless.
void MapServiceScript::holdDescriptions(bool hold) {
    std::lock_guard<std::mutex> g(mutex_);
    holdOpens_ = hold;
}

void MapServiceScript::answerHeldDescriptions() {
    std::vector<int> held;
    Peer* peer;
    {
        std::lock_guard<std::mutex> g(mutex_);
        held.swap(heldOpens_);
        peer = peer_;
    }
    // The description is built now and not when the map was opened, so changes made to the map in
    // between show in it.
    for (int requestId : held)
        peer->answer(Out().i16(20111).raw(descriptionBody(requestId)).bytes());
}

std::vector<AskedArea> MapServiceScript::areas() {
    std::lock_guard<std::mutex> g(mutex_);
    return areas_;
}

std::vector<Released> MapServiceScript::releases() {
    std::lock_guard<std::mutex> g(mutex_);
    return releases_;
}

// Counts default and dynamic maps alike, including opens whose description is still held.
int MapServiceScript::openCount() {
    std::lock_guard<std::mutex> g(mutex_);
    return opens_;
}

std::vector<std::u16string> MapServiceScript::openedNames() {
    std::lock_guard<std::mutex> g(mutex_);
    return openedNames_;
}

int MapServiceScript::closeCount() {
    std::lock_guard<std::mutex> g(mutex_);
    return closes_;
}

bool MapServiceScript::waitAreas(size_t n, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return areas_.size() >= n; });
}

bool MapServiceScript::waitReleases(size_t n, int ms) {
    std::unique_lock<std::mutex> g(mutex_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return releases_.size() >= n; });
}

// Number of the default map's objects in this layer marked as sent: 0 before the first open and
// again after the layer's release. layer must not be negative.
int MapServiceScript::sentObjects(int layer) {
    std::lock_guard<std::mutex> g(mutex_);
    if (layer >= static_cast<int>(sent_.size()))
        return 0;
    return static_cast<int>(std::count(sent_[layer].begin(), sent_[layer].end(), true));
}

} // namespace mapservice
