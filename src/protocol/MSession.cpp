// Request builders and answer delivery of the protocol client.
#include "protocol/MSession.h"

#include <cstring>
#include <string>

#include "mapengine/VLKPMap.h"
#include "mbase/HashtableEnumeration.h"
#include "mawt/Rectangle.h"
#include "mbase/Log.h"
#include "mutil/Request.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"
#include "protocol/VLKAnswer.h"
#include "protocol/VLKNamedRecord.h"
#include "protocol/VLKObjectsAnswer.h"
#include "protocol/VLKRequest.h"

namespace MCLIENT {

namespace {

constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

String decimal(int64_t v) { return String(std::to_string(v).c_str()); }

// The flag bytes a layer release named, kept until its answer clears those layers.
class LayerFlags : public Object {
public:
    // At least one byte is allocated, so bytes is never null even when count is 0 or negative. A
    // negative count is stored as 0 and the copy is skipped, so count never promises more than was
    // copied.
    LayerFlags(const unsigned char* flags, int count)
        : bytes(new unsigned char[count > 0 ? count : 1]), count(count > 0 ? count : 0) {
        if (count > 0)
            std::memcpy(bytes, flags, static_cast<size_t>(count));
    }
    ~LayerFlags() override { delete[] bytes; }
    unsigned char* bytes;
    int count;
};

} // namespace

// Registering with the session comes last, once the members are built, because from then on the
// session can call notification on this object.
MSession::MSession(Session* session)
    : session(session), pendingMaps(4), openMaps(4), sentRequests(50, 1.5), namedRequests(50, 1.5),
      releasedFlags(8, 1.5), replacedRecords(4) {
    session->addHandler(this);
}

MSession* MSession::create(Session* session) {
    return new MSession(session);
}

// Each container is emptied by its own ownership rule: named requests lose the table's one
// reference, kept messages go back through the session, and flag copies and replaced records are
// deleted. The maps in openMaps are left alone, since they belong to the callers of openMap.
MSession::~MSession() {
    HashtableEnumeration e;
    namedRequests.elements(e);
    while (e.hasMoreElements())
        static_cast<Request*>(e.nextElement())->release();
    namedRequests.clear(true, false);
    // A sent request the writing thread may still hold is deleted by that thread.
    sentRequests.elements(e);
    while (e.hasMoreElements())
        session->releaseKept(static_cast<VLKMessage*>(e.nextElement()));
    sentRequests.clear(false, false);
    releasedFlags.clear(false, true);
    // Only the bookkeeping entry is deleted here; the map it points to belongs to the caller of
    // openMap.
    for (int i = 0; i < pendingMaps.size(); ++i)
        delete static_cast<VLKAnswer::PendingMap*>(pendingMaps.elementAt(i));
    pendingMaps.removeAllElements(false);
    for (int i = 0; i < replacedRecords.size(); ++i)
        delete static_cast<VLKNamedRecord*>(replacedRecords.elementAt(i));
    replacedRecords.removeAllElements(false);
}

bool MSession::instanceof(int classId) const {
    return classId == OID_MSESSION || Listener::instanceof(classId);
}

int MSession::getPendingMapCount() {
    lock.lock();
    int n = pendingMaps.size();
    lock.unlock();
    return n;
}

// Searches from the newest entry backwards, so if two open maps carry the same id, the one opened
// later is found. Gives null when no open map has the id. It takes lock itself, so the answer
// methods call it before locking or after unlocking.
VLKPMap* MSession::findOpenMap(int mapId) {
    VLKPMap* found = nullptr;
    lock.lock();
    for (int i = openMaps.size() - 1; i >= 0 && !found; --i) {
        VLKPMap* m = static_cast<VLKPMap*>(openMaps.elementAt(i));
        if (m->mapId == mapId)
            found = m;
    }
    lock.unlock();
    return found;
}

int MSession::getOpenMapCount() {
    lock.lock();
    int n = openMaps.size();
    lock.unlock();
    return n;
}

// A filled slot is reused with one more reference, so a caller can pass the same slot through
// several builders. The id has to be in the message before send, because the answers find their
// request by it.
Request* MSession::takeSlot(Request*& slot, VLKRequest* message) {
    // The slot keeps its reference; the one added here is the pending list's.
    if (!slot)
        slot = new Request();
    slot->addRef();
    message->requestId = slot->getId();
    return slot;
}

// Sends the login record. The values are set by index, so the order of the addField calls decides
// what they mean: 0 is "PW", 1 is "T" and 2 is "DB". Inserting a field in between would shift the
// indexes used below.
void MSession::connect(const String& text, const String& password, Request*& slot) {
    VLKRequest* m = new VLKRequest(VLKRequest::CONNECT, nullptr);
    m->text = text;
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"PW", MGenericDescriptor::STRING, nullptr);
    d->addField(u"T", MGenericDescriptor::INT, nullptr);
    d->addField(u"DB", MGenericDescriptor::STRING, nullptr);
    m->record = new MGeneric(d, nullptr, 0);
    m->record->setSTRING(0, password);
    m->record->setINT(1, session->connectType);
    session->send(m, takeSlot(slot, m), true);
}

VLKPMap* MSession::openMap(const String& name, Request*& slot, VLKPMap* map, int openValue, const String* lg,
                           int mt) {
    if (!map)
        map = new VLKPMap();
    VLKRequest* m = new VLKRequest(VLKRequest::OPEN_MAP, nullptr);
    m->text = name;
    m->map = map;
    m->openValue = openValue;
    map->infoValue = openValue;
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"LG", MGenericDescriptor::STRING, nullptr);
    d->addField(u"LT", MGenericDescriptor::SHORT, nullptr);
    d->addField(u"T", MGenericDescriptor::UBYTE, nullptr);
    d->addField(u"MT", MGenericDescriptor::SHORT, nullptr);
    m->record = new MGeneric(d, nullptr, 0);
    if (lg)
        m->record->setSTRING(0, *lg);
    // Answers move the layer on under the store lock on the dispatch thread. Callers hold at most the session
    // holder's lock, which comes before the map's locks.
    map->storeLock.lock();
    // The value is copied out and storeLock released before lock is taken further down, so the two
    // locks are never nested here.
    const int lastLayer = map->lastUpdatedLayer;
    map->storeLock.unlock();
    m->record->setSHORT(1, lastLayer);
    m->record->setUBYTE(2, map->idsFixed ? 1 : 0);
    m->record->setSHORT(3, mt);
    Request* r = takeSlot(slot, m);
    // A reused slot may still hold the result of an earlier call, which must not be taken for the
    // outcome of this open.
    r->result = nullptr;
    lock.lock();
    // The map has to be pending before the message is sent. Map descriptions are matched to maps
    // by order, not by id, and the reading thread could otherwise meet the answer while the list
    // has no entry for it.
    pendingMaps.addElement(new VLKAnswer::PendingMap(map, r->getId()));
    lock.unlock();
    session->send(m, r, true);
    return map;
}

void MSession::closeMap(VLKPMap* map, Request*& slot) {
    // From the close on, the map's description serves no more area requests: the objects of one asked after the
    // close would come after its answer, for a map the reader no longer knows and cannot read past.
    map->infoRead = false;
    VLKRequest* m = new VLKRequest(VLKRequest::CLOSE_MAP, nullptr);
    m->mapId = map->mapId;
    // The message must outlive its writing: deliverStatus reads its id and mapId to learn that a
    // close succeeded, and for which map.
    m->keepAfterWrite = true;
    Request* r = takeSlot(slot, m);
    lock.lock();
    // Stored under the request before sending, so that even a very quick status answer finds the
    // message in the table.
    sentRequests.put(r, m, false, true);
    lock.unlock();
    session->send(m, r, true);
}

// The area must have been built with a map, because the map id is read through it. The message
// holds its own reference to the area, so the caller may release its own while the request is
// still under way.
void MSession::requestMapArea(MapAreaRequest* area, Request*& slot) {
    VLKRequest* m = new VLKRequest(VLKRequest::MAP_AREA, nullptr);
    area->addRef();
    m->area = area;
    m->mapId = area->map->mapId;
    m->keepAfterWrite = true;
    Request* r = takeSlot(slot, m);
    lock.lock();
    sentRequests.put(r, m, false, true);
    lock.unlock();
    session->send(m, r, false);
}

// Sends the release and remembers which layers it named, since deliverReleased takes the flags
// from releasedFlags and not from the answer. With null flags nothing is stored, and
// deliverReleased then calls clearLayers with null and 0.
void MSession::releaseLayers(VLKPMap* map, const unsigned char* flags, int count, Request*& slot) {
    VLKRequest* m = new VLKRequest(VLKRequest::RELEASE_LAYERS, nullptr);
    m->mapId = map->mapId;
    m->setLayerFlags(flags, count);
    Request* r = takeSlot(slot, m);
    if (flags) {
        lock.lock();
        releasedFlags.put(r, new LayerFlags(flags, count), false, true);
        lock.unlock();
    }
    session->send(m, r, false);
}

// A request passed in gets one reference for the pending list and, if it is registered under the
// record's name, another for namedRequests. Without a request, a new one is made whose first
// reference goes to the session, so nothing is left to release here.
void MSession::sendGenericRequest(VLKNamedRecord* record, Request* request, bool endsWithAnswer) {
    bool own = !request;
    if (request) {
        lock.lock();
        // A call that ends with its answer takes that answer by its id: records sent without a request under its
        // name are not its answer (they belong to whoever registers the name, or to nobody yet).
        if (!endsWithAnswer && !namedRequests.containsKey(&record->name)) {
            // Only a name that is still free is registered: a second request under the same name
            // does not push out the first. Replacing one is the job of setNamedRequest.
            request->addRef();
            namedRequests.put(new String(record->name), request, true, false);
        }
        lock.unlock();
        request->addRef();
    } else {
        request = new Request();
    }
    record->requestId = request->getId();
    MGenericDescriptor* d = new MGenericDescriptor();
    d->addField(u"NB", MGenericDescriptor::UBYTE, nullptr);
    // Whatever params the caller left in the record are thrown away and rebuilt with the single
    // field "NB", which is 1 or 0 after record->flag.
    delete record->params;
    record->params = new MGeneric(d, nullptr, 0);
    record->params->setUBYTE(0, record->flag ? 1 : 0);
    VLKRequest* m = new VLKRequest(VLKRequest::GENERIC, record);
    // The id is copied before send, because a request made here has no reference left on this side
    // afterwards and may be gone by the time the call below needs it.
    int id = request->getId();
    session->send(m, request, true, endsWithAnswer);
    // Calls without a request expect no answer.
    if (own)
        session->completeRequest(id, nullptr, 1, true, false);
}

void MSession::disconnect(Request*& slot) {
    VLKRequest* m = new VLKRequest(VLKRequest::DISCONNECT, nullptr);
    session->send(m, takeSlot(slot, m), false);
    connected = false;
}

// Unlike the slot builders, this adds no reference: the caller's own passes to the pending list. A
// caller that wants to go on using the request has to add one before the call.
void MSession::sendCommand(const String& text, Request* request) {
    VLKRequest* m = new VLKRequest(VLKRequest::COMMAND, nullptr);
    m->text = text;
    if (request)
        m->requestId = request->getId();
    session->send(m, request, false);
}

void MSession::requestMultiArea(const String& name, VLKPMap* map, const unsigned char* flags, int count, int value,
                                const Rectangle& rect, Request*& slot, bool flag) {
    VLKRequest* m = new VLKRequest(VLKRequest::MULTI_AREA, nullptr);
    // Built without a map, so the area has no per-layer arrays; the layers travel in the message's
    // own flags instead.
    MapAreaRequest* area = new MapAreaRequest(nullptr);
    area->x = rect.x;
    area->y = rect.y;
    area->width = rect.width;
    area->height = rect.height;
    m->area = area;
    m->mapIds = new short[1]{static_cast<short>(map->mapId)};
    m->mapIdCount = 1;
    m->name = name;
    m->flag = flag;
    m->value = value;
    m->setLayerFlags(flags, count);
    session->send(m, takeSlot(slot, m), true);
}

// The new reference is taken before the old one is dropped, so registering the same request again
// is harmless. If the table holds its only reference, the count goes from 1 to 2 and back to 1
// instead of reaching 0 in between.
void MSession::setNamedRequest(const String& name, Request* request) {
    if (request)
        request->addRef();
    lock.lock();
    Request* old = static_cast<Request*>(namedRequests.get(&name));
    if (request)
        namedRequests.put(new String(name), request, true, false);
    else
        namedRequests.remove(&name, true, false);
    lock.unlock();
    // Released after the lock is let go, since this may be the last reference and would then
    // delete the request. deliverGeneric is not disturbed, as it adds its own reference while it
    // holds the lock.
    if (old)
        old->release();
}

// Works in two phases. With kind 0 the session is about to read an answer of type id and gets an
// empty object to read it into; with kind 1 that object comes back filled, in message, and is
// delivered. The result is 1 when the call was handled and 0 for other kinds or answer types.
int MSession::notification(ListenerSupport* source, MWORD kind, MWORD message, MWORD w3, MWORD id, MWORD w5,
                           MWORD w6) {
    if (kind == 0) {
        VLKMessage* answer = nullptr;
        switch (static_cast<int>(id)) {
        case VLKAnswer::OBJECTS: {
            VLKObjectsAnswer* objects = new VLKObjectsAnswer(VLKAnswer::OBJECTS);
            // The answer looks up its map while it is being read on the reading thread, so it gets
            // the list together with the lock that guards it.
            objects->maps = &openMaps;
            objects->mapsLock = &lock;
            answer = objects;
            break;
        }
        case VLKAnswer::MAP_INFO: {
            lock.lock();
            // Descriptions belong to the opens in sending order, so the first entry is taken. Its
            // map moves on to the answer and the entry itself is deleted. With nothing pending the
            // answer gets a null map, and deliver then completes no request.
            VLKAnswer::PendingMap* oldest = nullptr;
            if (pendingMaps.size() > 0) {
                oldest = static_cast<VLKAnswer::PendingMap*>(pendingMaps.elementAt(0));
                pendingMaps.removeElementAt(0, false);
            }
            lock.unlock();
            answer = new VLKAnswer(VLKAnswer::MAP_INFO, oldest ? oldest->map : nullptr);
            delete oldest;
            break;
        }
        case VLKAnswer::STATUS: {
            VLKAnswer* status = new VLKAnswer(VLKAnswer::STATUS, nullptr);
            // Nothing is removed from the pending maps yet, because whether the status refuses an
            // open is known only once its content has been read.
            status->pendingMaps = &pendingMaps;
            status->mapsLock = &lock;
            answer = status;
            break;
        }
        case VLKAnswer::GENERIC:
        case VLKAnswer::CONNECTED:
        case VLKAnswer::MAP_LIST:
        case VLKAnswer::ENTRIES:
        case VLKAnswer::LAYERS_RELEASED:
            answer = new VLKAnswer(static_cast<int>(id), nullptr);
            break;
        default:
            return 0;
        }
        session->setCurrentAnswer(answer);
        return 1;
    }
    if (kind != 1)
        return 0;
    VLKMessage* m = reinterpret_cast<VLKMessage*>(message);
    // The cast follows the id: kind 0 creates a VLKObjectsAnswer for OBJECTS and a plain VLKAnswer
    // for every other type it accepts.
    if (m->id == VLKAnswer::OBJECTS)
        deliverObjects(static_cast<VLKObjectsAnswer*>(m));
    else
        deliver(static_cast<VLKAnswer*>(m));
    return 1;
}

// The map is looked up again by id, because it may have been closed between the reading of the
// objects and this call. In that case an error is logged and the answer is deleted without
// updating a map.
void MSession::deliverObjects(VLKObjectsAnswer* answer) {
    VLKPMap* map = findOpenMap(answer->mapId);
    if (map)
        map->updateLayer(answer->records, answer->layer);
    else
        logError(String("Internal error 535342"));
    delete answer;
}

// Owns the answer and deletes it at the end, so each branch must first detach what is to live on:
// list elements are moved to a new vector, and deliverGeneric takes the record out.
void MSession::deliver(VLKAnswer* answer) {
    switch (answer->id) {
    case VLKAnswer::CONNECTED:
        connected = true;
        // Set before the request completes, so that whoever reacts to the completion already sees
        // the connected state and the server's text.
        session->serverText = answer->text;
        session->completeRequest(answer->requestId, nullptr, 0, true, false);
        break;
    case VLKAnswer::MAP_LIST:
    case VLKAnswer::ENTRIES: {
        Vector& list = answer->id == VLKAnswer::MAP_LIST ? answer->maps : answer->entries;
        Vector* handed = new Vector(list.size() + 1);
        for (int i = 0; i < list.size(); ++i)
            handed->addElement(list.elementAt(i));
        // Emptied without deleting, since the elements now belong to the handed vector.
        list.removeAllElements(false);
        // A null return means the request is no longer pending, so nobody receives the vector and
        // it is deleted here with its elements.
        if (!session->completeRequest(answer->requestId, handed, 0, true, false)) {
            handed->removeAllElements(true);
            delete handed;
        }
        break;
    }
    case VLKAnswer::MAP_INFO:
        if (answer->map) {
            lock.lock();
            // The map joins the open maps before its request completes, so a listener that sends
            // map requests at once gets answers whose map can be found. The id to complete is
            // taken from the map's infoValue, not from the answer.
            openMaps.addElement(answer->map);
            lock.unlock();
            session->completeRequest(answer->map->infoValue, answer->map, 0, true, false);
        }
        break;
    case VLKAnswer::LAYERS_RELEASED:
        deliverReleased(answer);
        break;
    case VLKAnswer::GENERIC:
        deliverGeneric(answer);
        break;
    case VLKAnswer::STATUS:
        deliverStatus(answer);
        break;
    default:
        break;
    }
    delete answer;
}

// Completes in two steps. The first call leaves the request pending and only returns a reference,
// which serves as the key for the flags; the second completes it with the map. In between the
// layers are cleared, so the requester finds them gone on completion. If the request has already
// left, the map is not touched.
void MSession::deliverReleased(VLKAnswer* answer) {
    VLKPMap* map = findOpenMap(answer->mapId);
    if (!map) {
        logError(String("Vorlink: error 09827"));
        return;
    }
    Request* r = session->completeRequest(answer->requestId, nullptr, 0, false, true);
    if (!r)
        return;
    lock.lock();
    LayerFlags* flags = static_cast<LayerFlags*>(releasedFlags.remove(r, false, false));
    lock.unlock();
    map->clearLayers(flags ? flags->bytes : nullptr, flags ? flags->count : 0);
    delete flags;
    session->completeRequest(answer->requestId, map, 0, true, false);
    r->release();
}

// Delivers a record by request id when that is 0 or more, otherwise by the record's name.
// Detaching it from the answer first lets it outlive the answer that deliver deletes.
void MSession::deliverGeneric(VLKAnswer* answer) {
    VLKNamedRecord* record = answer->namedRecord;
    answer->namedRecord = nullptr;
    bool delivered = false;
    if (record->requestId >= 0) {
        // The earlier answer is read under the session's lock: the client may end the call and write its result
        // as soon as it is out of the pending list.
        Object* old = nullptr;
        Request* previous = session->completeRequest(record->requestId, nullptr, 0, false, true, &old);
        if (previous)
            previous->release();
        Request* r = session->completeRequest(record->requestId, record, 0, true, true);
        delivered = r != nullptr;
        // The session can itself be the old result, after ending the call, and must not enter
        // replacedRecords, whose entries the destructor deletes as records. The new record is
        // excluded too, as it is still in use.
        if (r && old && old != record && old != session)
            keepReplaced(old);
        if (r)
            r->release();
    } else {
        // A reference of its own: the caller may clear the name, dropping the table's, once the lock is let go.
        lock.lock();
        Request* r = static_cast<Request*>(namedRequests.get(&record->name));
        if (r)
            r->addRef();
        lock.unlock();
        delivered = r != nullptr;
        if (r) {
            Object* old = r->result;
            r->setProcessed(0, record);
            if (old && old != record && old != session)
                keepReplaced(old);
            r->release();
        }
    }
    // No request took the record, so this is its last owner.
    if (!delivered)
        delete record;
}

void MSession::freeLeftRecord(Request* request) {
    // Records come with status 0; a session that ended the call (a negative status) left itself as the result,
    // and may be gone by now.
    if (request->status != 0)
        return;
    // The status test above has to come first: dynamic_cast reads the object it is given, which
    // may be a session that no longer exists.
    VLKNamedRecord* record = dynamic_cast<VLKNamedRecord*>(request->result);
    if (!record)
        return;
    request->result = nullptr;
    delete record;
}

// Takes lock itself, so deliverGeneric calls it only after letting the lock go.
void MSession::keepReplaced(Object* record) {
    lock.lock();
    replacedRecords.addElement(record);
    lock.unlock();
}

// Finishes requests that are answered by a bare status. The first completeRequest leaves the
// request pending and lends a reference, the map is brought up to date, and the second completes
// it with the final status and result.
void MSession::deliverStatus(VLKAnswer* answer) {
    String text;
    switch (answer->code) {
    // Known codes get a fixed text in errorText, so 110 is reported as "Cannot open map" whatever
    // the service wrote. The log line further down uses the service's own text.
    case 110:
        text = String("Cannot open map");
        break;
    case 100:
        text = String("Not connected");
        break;
    case 101:
        text = String("Syntax error on vorlink command");
        break;
    case 102:
        text = String("Value out of bounds");
        break;
    default:
        text = answer->text;
        break;
    }
    Request* r = session->completeRequest(answer->requestId, nullptr, answer->code, false, true);
    // The last status goes in under the lock: other threads report it while answers come.
    lock.lock();
    errorCode = answer->code;
    errorText = text;
    // Only close and area requests have a message here; for the others kept is null and no map is
    // changed. The entry is removed on failure as well, so a refused request leaves nothing in the
    // table.
    VLKRequest* kept = r ? static_cast<VLKRequest*>(sentRequests.remove(r, false, false)) : nullptr;
    lock.unlock();
    if (!r)
        return;
    // The map a successful close or area answer gives; the session stores it with the completion, under the lock
    // a stop takes the request out with (none: the request keeps its result).
    VLKPMap* result = nullptr;
    if (answer->code == 0 && kept) {
        VLKPMap* map = findOpenMap(kept->mapId);
        if (map && (kept->id == VLKRequest::CLOSE_MAP || kept->id == VLKRequest::MAP_AREA)) {
            result = map;
            if (kept->id == VLKRequest::MAP_AREA) {
                map->storeLock.lock();
                // A new area starts the layer progress over. If the map is passed to openMap
                // before another layer moves it on, "LT" is sent as -1.
                map->generation += 1;
                map->lastUpdatedLayer = -1;
                map->storeLock.unlock();
            } else {
                lock.lock();
                // Removed without deleting, because the caller owns the map. From here on
                // findOpenMap no longer returns it, so objects still arriving for it are logged
                // and dropped.
                openMaps.removeElement(map, false);
                lock.unlock();
                map->infoRead = false;
            }
        }
    }
    // A refused open's map left the pending maps when the answer was read.
    if (answer->code != 0) {
        logError(String("Vorlink: error message received: ") + decimal(answer->code) + String(", ") + answer->text);
    }
    // The message is given back only now, after its id and mapId have been used above.
    session->releaseKept(kept);
    session->completeRequest(answer->requestId, result, answer->code, true, false);
    r->release();
}

} // namespace MCLIENT
