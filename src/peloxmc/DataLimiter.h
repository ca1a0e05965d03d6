// Keeps a map from flooding the map session with area requests: holds back the newest while the session is busy.
#pragma once

#include "maplet/MapDataController.h"
#include "mutil/TriggerClient.h"

class MapPainterBase;
class MapTransform;
class SessionHolder;

constexpr int OID_DATALIMITER = 523;

// Sits at the head of a map entry's controller chain and passes every call on to the controller it wraps, except
// the canvas's data call (event 27): while the session has at least limit open requests, the newest call is kept
// (a copy of its view) instead, and a trigger tick passes it on once the session has room again. Older kept calls
// are dropped: the map asks again for what it still lacks.
//
// Data calls arrive on the canvas's render thread, ticks on the trigger's thread; the kept call changes only under
// the controller's lock, which is never held while a call goes on to the wrapped controller.
class DataLimiter : public MapDataController, public TriggerClient {
public:
    static constexpr int INTERVAL_MS = 250;
    // The canvas's data call: the view about to be drawn and the map's entry.
    static constexpr int DATA_REQUEST = 27;
    // The answer to a data call that was held back.
    static constexpr int HELD_BACK = -11;

    // session (not owned) counts the open requests; a negative limit holds nothing back.
    DataLimiter(SessionHolder* session, int limit);
    // Leaves its trigger, then deletes the wrapped controller and a kept call.
    ~DataLimiter() override;

    // Also the listener and the trigger-client ids.
    bool instanceof(int classId) const override;
    // The data call as described above (HELD_BACK when kept, 0 when passed on); any other event goes to the
    // wrapped controller unchanged and its answer is returned.
    int notification(ListenerSupport* source, MWORD code, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                     MWORD w6) override;
    bool trimCache(VLKPMap* map) override;
    int setMode(int mode, bool repaint) override;
    void sendAreaRequest(MapAreaRequest* area, Request* request) override;
    void scheduleRequests(MapTransform* view, bool force, Request* request) override;
    void forgetView() override;

    // Puts the limiter at the head of entry's chain: it wraps the entry's controller and becomes it. The caller
    // holds the canvas's lock.
    void install(MapPainterBase* entry);
    bool hasWrapped();
    // The open requests at which data calls are held back (negative: never).
    int getLimit() const { return limit; }

    int getInterval() override { return INTERVAL_MS; }
    // Passes the kept call on once the session has fewer than limit open requests.
    void onTrigger() override;

    // The kept view (owned by the limiter, valid until the next data call or tick), or null.
    MapTransform* keptRequest();
    // The wrapped controller as a controller, or null.
    MapDataController* wrappedController();

    DataLimiter(const DataLimiter&) = delete;
    DataLimiter& operator=(const DataLimiter&) = delete;

private:
    // The session's open requests; 0 without a session.
    int openRequests();
    // The data call. reissued: a call the tick took out of the kept slot; held back again it goes back there
    // unless a newer call was kept meanwhile, and the limiter deletes it either way.
    int dataRequest(ListenerSupport* source, MapTransform* view, MWORD entryWord, bool reissued);

    int limit;
    Object* wrapped = nullptr;
    SessionHolder* holder;
    MapTransform* kept = nullptr;
    MWORD keptArgument = 0;
    ListenerSupport* keptSource = nullptr;
};
