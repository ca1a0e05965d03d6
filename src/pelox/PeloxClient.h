// The program's client of the map service: the installation's identity towards the service, authentication over
// the Vorlink session, the service map, the wrapper every service call travels in, usage statistics, and the
// "PeloxClient" thread that works off what the service sends without a pending request.
#pragma once

#include <atomic>

#include "mawt/Rectangle.h"
#include "mbase/Hashtable.h"
#include "mbase/Monitor.h"
#include "mbase/Mutex.h"
#include "mbase/Runnable.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/Listener.h"
#include "mutil/ListenerSupport.h"
#include "mutil/MsgPipe.h"

class GenericAnswerHandler;
class MGeneric;
class MGenericDescriptor;
class MapletPanel;
class MsgPipeCommand;
class Request;
class Thread;
class UCComponent;
class VLKNamedRecord;

// States (told to the client's listeners as notification(this, state, 0, 0, 0, 0, 0) after every change, and 0
// once the map is open): -1 not connected yet, 1 connecting, 2 connected, 3 offline, 10 error, 11 service not
// available, 12 refused with statusText, 13 map not opened, 21 update check failed.
//
// Threads and locks. Service calls come on the callers' threads and take the session holder's protocol lock (after
// the caller's own lock). Answers come on the session's dispatch thread, which never takes the protocol lock (a
// close that holds it waits for that thread) and never touches the widget tree: the steps that do go to the
// client thread through pipe (the authentication after the update check, the usage statistics and the "MRC" event
// after authentication, the map's opening and what follows its completion, records without a pending request).
// lock guards the fields below that several threads touch; it is never held while a request, the session or a
// listener is called.
class PeloxClient : public Listener, public ListenerSupport, public Runnable {
public:
    static constexpr int STATE_NEW = -1;
    static constexpr int STATE_CONNECTING = 1;
    static constexpr int STATE_CONNECTED = 2;
    static constexpr int STATE_OFFLINE = 3;
    static constexpr int STATE_ERROR = 10;
    static constexpr int STATE_NO_SERVICE = 11;
    static constexpr int STATE_REFUSED = 12;
    static constexpr int STATE_MAP_NOT_OPENED = 13;
    static constexpr int STATE_UPDATE_CHECK_FAILED = 21;
    // The status of a call that was not sent or that the session dropped.
    static constexpr int STATUS_NOT_SENT = -11;

    // Pipe entries of the client thread.
    static constexpr int ENTRY_ANSWER = 1;
    static constexpr int ENTRY_OPEN_MAP = 2;
    static constexpr int ENTRY_CONNECTED = 3;
    static constexpr int ENTRY_MAP_DONE = 4;
    static constexpr int ENTRY_STOP = 5;
    static constexpr int ENTRY_AUTHENTICATE = 6;

    // The texts "map", "pprop", "psym", "skin", "mid", "sid", "smid" and "appid" come from the application's
    // parameters (empty when missing). owner and updateCheck are not owned.
    PeloxClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck);
    // Closes client and deletes it. A client whose thread does not end within the close's wait is not waited for
    // any longer: it is logged and handed to its thread, which deletes it once its run ends.
    static void dispose(PeloxClient* client);

    bool instanceof(int classId) const override;
    // Requests this client listens to (authentication, map opening, log requests) and records handed in by the map
    // command API (any other source: w2 is the record, taken over).
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;
    // After an accepted authentication, on the session's dispatch thread: fills the empty texts from the answer,
    // tells the answer handler, and sends the client thread to run afterConnect and then to open the map.
    virtual void onConnected();
    // The map-open request (a new one for null), in the mode the state and "persistenceDuration" choose.
    virtual void openMap(Request* request);
    virtual MGenericDescriptor* buildAuthenticationDescriptor();
    virtual MGenericDescriptor* buildClientInfoDescriptor();

    // ignored is not used. With a session: the update check (or the authentication) goes out; without: state 3
    // and request completes with 0. Starts the client thread.
    void connect(const String& mid, const String& sid, const String& smid, const String& appId, const String* ignored,
                 Request* request);
    // Sends the authentication record under the agent's name with request (a new one for null); without an agent
    // address, session or protocol, or while another authentication is pending, the request completes at once with
    // STATUS_NOT_SENT.
    int sendAuthenticationRequest(bool force, Request* request);
    // From the session's dispatch thread, which must not take the protocol lock: the client thread sends the
    // authentication (forced) with request, whose reference (may be null) is taken over.
    void authenticateLater(Request* request);
    // record is taken over; request (may be null) ends with the answer, or with -11 when the call is not sent. An
    // answered request leaves the session; its answer record is the caller's.
    bool sendGenericDataToService(const String& service, const String& method, const String& requestName,
                                  MGeneric* record, Request* request, bool cacheDescriptor);
    bool sendGenericDataToAgent(const String& service, const String& method, MGeneric* record, Request* request);
    // pairs: a Vector of two-element Vectors (key, value Strings), deleted with their contents.
    void sendLogRequest(const String& logKey, Vector* pairs);
    void sendUsageStatistics();
    // The home extent (owned by the client), null without an open map.
    Rectangle* getMapExtent();
    // Replaces the home extent (map units) that getMapExtent answers from then on.
    void setHomeExtent(const Rectangle& extent);
    // Ends the client thread; with wait, joins it for at most 3000 ms.
    void stopThread(bool wait);
    // Ends the client thread (waiting at most 5 s) and takes the client's requests out of the session, so that
    // nothing reaches the client any more: what its owner calls before deleting it, while the client is whole.
    // Answers false when the thread did not end: the client is then still running and must be left, not deleted.
    bool close();
    bool isConnected() const { return connected.load(); }
    String getMapName();
    String getAppId();
    // The panel the client serves (not owned).
    MapletPanel* getOwner() const { return owner; }
    void setGenericAnswerHandler(GenericAnswerHandler* handler);

    int getState() const { return state.load(); }
    // Sets the state and tells the listeners.
    void changeState(int newState);
    // State 12 with a copy of text as statusText, told to the listeners.
    void refuse(const String& text);
    // The refusal text (empty when none).
    String getStatusText();
    int getAnswerCount() const { return answerCount.load(); }
    int getPendingLogRequests();
    // Wrapper descriptors kept for request descriptors.
    int getCachedWrappers();
    const MGenericDescriptor* getAuthenticationDescriptor() const { return authDescriptor; }
    const MGenericDescriptor* getClientInfoDescriptor() const { return clientInfoDescriptor; }

    // The client thread's loop; a client handed to its thread by dispose is deleted at its end.
    void run() override;

    // The version (major, minor, bugfix, build), filled by the creator.
    int version[4] = {0, 0, 0, 0};
    int authCode = 0;
    // The longest the client thread holds a record back while the map is not open yet, on the system clock.
    int mapWaitMs = 30000;

    PeloxClient(const PeloxClient&) = delete;
    PeloxClient& operator=(const PeloxClient&) = delete;

protected:
    // Frees what the client holds; its thread has ended (through close, or as its own last step). Owners go through
    // dispose.
    ~PeloxClient() override;
    // The connection state checked (logged and false when not connected), the texts of the connect answer taken,
    // the answer handler told.
    bool takeConnectAnswer();
    // On the client thread once connected: the usage statistics, then the event 100 to "MRC" (under the widget
    // tree's lock).
    virtual void afterConnect();
    // Sends "MRC" of the owner's tree the skin event 100, under the widget tree's lock.
    void tellMrc();
    // Sends entry (kind, argument) to the client thread; false once it stopped.
    bool queue(int kind, MWORD argument);

private:
    // The agent address with "/peloxagent" appended when it ends with "webservices1.5".
    String commandName() const;
    // Lets go of auth, which is not sent, and completes it with STATUS_NOT_SENT.
    void abandonAuthentication(Request* auth);
    void answerAuthentication(Request* request, Object* result);
    void dropFromSession(Request* request);
    void disposeEntry(MsgPipeCommand* entry);
    void handleRecord(MGeneric* record);
    void mapDone(Request* request);
    // Whether an accepted answer exists and the maplet's map is not open yet.
    bool waitingForMap();
    void setCopyright();
    // The wrapper descriptor for a request record's descriptor, the caller's: new, or a copy of the cached one.
    MGenericDescriptor* wrapperDescriptor(MGenericDescriptor* requestDescriptor, const String& requestName,
                                          bool cache);
    bool send(VLKNamedRecord* wrapper, Request* request, const char* without);
    void startThread();
    // The client thread's loop itself.
    void work();

    String mapName;
    String pprop;
    String psym;
    String skinName;
    String mid;
    String sid;
    String smid;
    String appId;
    Rectangle mapBounds;
    Rectangle homeExtent;
    bool homeTaken = false;
    bool reconnected = false;
    String extraText;
    std::atomic<int> state{STATE_NEW};
    String agentUrl;
    String* statusText = nullptr;
    MapletPanel* owner;
    UCComponent* updateCheck;
    MGenericDescriptor* authDescriptor = nullptr;
    MGenericDescriptor* clientInfoDescriptor = nullptr;
    VLKNamedRecord* authAnswer = nullptr;
    Stopwatch connectWatch;
    MsgPipe pipe;
    Request* authRequest = nullptr;
    Request* mapRequest = nullptr;
    std::atomic<int> answerCount{0};
    Mutex lock;
    GenericAnswerHandler* genericAnswerHandler = nullptr;
    Hashtable descriptorCache;
    std::atomic<bool> connected{false};
    // Each listed request holds one reference, released when it ends.
    Vector logRequests;
    Thread* thread = nullptr;
    // How long close waits for the client thread.
    static constexpr int CLOSE_WAIT_MS = 5000;
    std::atomic<bool> stopping{false};
    // Under lock: the thread's loop has ended; dispose has handed the client to its thread.
    bool runEnded = false;
    bool handedOver = false;
    // Set when the client stops, so that a wait for the map ends at once.
    Monitor stopped;
};
