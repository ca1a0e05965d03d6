// The protocol's client object on one session: builds the requests and turns answers into completed requests.
#pragma once

#include <cstdint>

#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"

class MapAreaRequest;
class Rectangle;
class Request;
class Session;
class VLKAnswer;
class VLKNamedRecord;
class VLKObjectsAnswer;
class VLKPMap;
class VLKRequest;

namespace MCLIENT {

// Every builder takes a request slot: an empty one gets a new request (the slot's reference); either way the
// request gets one more reference, for the session's pending list; the message carries that request's id and the session keeps it pending until its answer.
//
// Answers: 20101 connects; 20102 completes with a new Vector of new maps and 20105 with a new Vector of
// VLKAnswer::Entry (both the caller's); 20111 opens the oldest pending map; 20104 updates a layer of an open map;
// 20106 clears released layers; 10043 gives the generic call's record to its request, by id or by name; 20100
// stores the service's status (and for close and area requests their map); a status that refuses an open takes
// its map out of the pending maps as soon as it is read, so a later description is not read into it. A generic
// request's result is its latest record, which the caller owns once the request has left the session. A record
// that a later answer replaces is never deleted while the client lives: the request's listeners get every record
// on the dispatch thread and may hand it to other threads, which can read it for as long as the client exists,
// whatever answers come after it. While answers may still come, the caller reads records in its listener
// (result itself is rewritten by each answer); after cancelRequest, result holds the last one.
//
// Threads: builders on the callers' threads, kind 0 on the session's reading thread, kind 1 on its dispatch
// thread. lock guards pendingMaps, namedRequests and openMaps (objects answers look their map up on the reading
// thread while the dispatch thread opens and closes maps), sentRequests and releasedFlags (builders run on
// their callers' threads while the dispatch thread delivers earlier answers), and errorCode and errorText (the
// last status, written by the dispatch thread and read by whoever reports it).
class MSession : public Listener {
public:
    // Appends the client to session's handlers: the session deletes it.
    explicit MSession(Session* session);
    // Releases the requests of namedRequests and deletes the kept messages and flag copies.
    ~MSession() override;

    static MSession* create(Session* session);

    bool instanceof(int classId) const override;

    // 20015, urgent: "PW" password, "T" the session's connect type, "DB" empty.
    void connect(const String& text, const String& password, Request*& slot);
    // 20011, urgent: map (a new one when null; the caller owns it either way, and gets it back) joins the pending
    // maps; "LG" the text (empty when null), "LT" and "T" from the map, "MT" mt.
    VLKPMap* openMap(const String& name, Request*& slot, VLKPMap* map, int openValue, const String* lg, int mt);
    // 20004, urgent; the message waits in sentRequests for its status answer.
    void closeMap(VLKPMap* map, Request*& slot);
    // 20005; takes one reference to area; the message waits in sentRequests for its status answer.
    void requestMapArea(MapAreaRequest* area, Request*& slot);
    // 20016 with the layers whose flag byte among the first count is set (null: no layer bits); count is the
    // caller's, since the map may be described again with other layers meanwhile. The flags are copied for the
    // answer.
    void releaseLayers(VLKPMap* map, const unsigned char* flags, int count, Request*& slot);
    // 10042, urgent; record is taken over. Without a request the call completes at once with status 1. A request
    // that endsWithAnswer leaves the session with its answer, before it completes (Session::completeRequest), and
    // never receives the answers without request id under the record's name; any other stays pending for more
    // answers until its caller cancels it, and receives those answers when no request is registered under the name.
    void sendGenericRequest(VLKNamedRecord* record, Request* request, bool endsWithAnswer = false);
    // 20001: ends the service's side of the connection; connected is cleared once the message is queued.
    void disconnect(Request*& slot);
    // 20002: a command text; request (may be null) goes to the pending list with the caller's reference.
    void sendCommand(const String& text, Request* request);
    // 20008, urgent: one area request over map (its id the only map id) for rect, without a map of its own;
    // name, flag and value as given; the layer bits from the first count flag bytes (null: no layer bits).
    void requestMultiArea(const String& name, VLKPMap* map, const unsigned char* flags, int count, int value,
                          const Rectangle& rect, Request*& slot, bool flag);
    // request (one reference taken) receives the answers without request id under name from now on, in place of
    // the request registered before (released); null only removes that one.
    void setNamedRequest(const String& name, Request* request);
    // For a caller that no longer listens to its generic request, which has left the session: the record the
    // request still holds (an answer that came after the caller stopped taking them) is the caller's, and freed
    // here; result is cleared. Nothing for a result that is no record (none, or the session that ended the call,
    // which is not touched).
    static void freeLeftRecord(Request* request);

    // The session's handler call.
    int notification(ListenerSupport* source, MWORD kind, MWORD message, MWORD w3, MWORD id, MWORD w5,
                     MWORD w6) override;

    VLKPMap* findOpenMap(int mapId);
    int getOpenMapCount();
    int getPendingMapCount();

    Mutex lock;
    bool connected = false;
    int errorCode = 0;
    String errorText;
    Session* session;

    MSession(const MSession&) = delete;
    MSession& operator=(const MSession&) = delete;

private:
    // Fills the slot and stamps the message with the request's id.
    Request* takeSlot(Request*& slot, VLKRequest* message);
    void deliver(VLKAnswer* answer);
    void deliverObjects(VLKObjectsAnswer* answer);
    void deliverStatus(VLKAnswer* answer);
    void deliverGeneric(VLKAnswer* answer);
    void deliverReleased(VLKAnswer* answer);
    // Keeps a record that a later answer replaced until the client is deleted.
    void keepReplaced(Object* record);

    // VLKAnswer::PendingMap entries, oldest first.
    Vector pendingMaps;
    Vector openMaps;
    Hashtable sentRequests;
    Hashtable namedRequests;
    Hashtable releasedFlags;
    // Records that later answers replaced, deleted with the client (under lock).
    Vector replacedRecords;
};

} // namespace MCLIENT
