// The program's client of the map service.
#include "pelox/PeloxClient.h"

#include <cstdint>
#include <string>

#include "mapengine/MapCanvas.h"
#include "mapengine/MapView.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "maplet/SessionHolder.h"
#include "mbase/ClassIds.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mbase/Integer.h"
#include "mutil/MsgPipeCommand.h"
#include "mutil/Request.h"
#include "mwt/AppContext.h"
#include "mwt/LIButton.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"
#include "mwtmaplet/MapletPanel.h"
#include "pelox/AuthenticationAnswer.h"
#include "pelox/GenericAnswerHandler.h"
#include "pelox/GenericDataSender.h"
#include "pelox/PeerRecord.h"
#include "pelox/PeloxClassIds.h"
#include "pelox/ServerMessageTarget.h"
#include "pelox/UCComponent.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"

namespace {

// Connects to the map service through the owner's session, authenticates, opens the map and passes
// the service's later records to skin components. Answers arrive through notification, which
// leaves the longer work to one client thread by queueing entries that work takes from the pipe.
// The usual path is connect, sendAuthenticationRequest, answerAuthentication and onConnected, then
// openMap and mapDone on the client thread. lock guards the pending requests, the texts, the
// stored answer and the descriptor cache. A client is ended through dispose, which stops the
// thread before it deletes.
constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

using D = MGenericDescriptor;

String parameter(MapletPanel* owner, const char16_t* key) {
    const String empty;
    const String* text = owner && owner->application ? owner->application->getParameter(String(key), &empty) : &empty;
    return text ? *text : empty;
}

// Compares type, name and, by recursion, the nested descriptor of the fields at each position. Two
// nulls are alike, which ends the recursion at plain fields.
bool sameShape(const D* a, const D* b) {
    if (!a || !b)
        return a == b;
    if (a->size() != b->size())
        return false;
    for (int i = 0; i < a->size(); ++i) {
        if (a->getType(i) != b->getType(i) || !a->getName(i)->equals(b->getName(i)) ||
            !sameShape(a->getSubDescriptor(i), b->getSubDescriptor(i)))
            return false;
    }
    return true;
}

// The log request's record: "LogKey" and "LogValues" (records of "Key" and "Value").
MGeneric* logRecord(const String& logKey, const Vector& keys, const Vector& values) {
    // One pair descriptor serves as the element type of LogValues and, marked as shared, for the
    // element records. keys and values must have the same length, since the loop counts keys and
    // reads both.
    D* pair = new D();
    pair->addField(u"Key", D::STRING, nullptr);
    pair->addField(u"Value", D::STRING, nullptr);
    D* d = new D();
    d->addField(u"LogKey", D::STRING, nullptr);
    d->addField(u"LogValues", D::MGENERIC_ARR, pair);
    MGeneric* record = new MGeneric(d, nullptr, 0);
    record->setSTRING(0, logKey);
    for (int i = 0; i < keys.size(); ++i) {
        MGeneric* p = new MGeneric(pair, nullptr, MGeneric::SHARED_DESCRIPTOR);
        p->setSTRING(0, *static_cast<String*>(keys.elementAt(i)));
        p->setSTRING(1, *static_cast<String*>(values.elementAt(i)));
        record->setARRMGENERIC(p, 1, i);
    }
    return record;
}

Vector* pairOf(const String& key, const String& value) {
    Vector* v = new Vector(2);
    v->addElement(new String(key));
    v->addElement(new String(value));
    return v;
}

String decimal(int64_t v) { return String(std::to_string(v).c_str()); }

// The cache's key: a request descriptor by identity, held as a value so that a descriptor freed by its owner is
// never called through the table.
class DescriptorKey : public Object {
public:
    explicit DescriptorKey(const D* descriptor) : descriptor(descriptor) {}
    bool equals(const Object* other) const override {
        const DescriptorKey* key = dynamic_cast<const DescriptorKey*>(other);
        return key && key->descriptor == descriptor;
    }
    // Addresses eight bytes apart give neighbouring values: 0x1000 gives 512 and 0x1008 gives 513.
    // Equal keys hold the same address, hence the same hash.
    int hashCode() const override { return static_cast<int>(reinterpret_cast<uintptr_t>(descriptor) >> 3); }

private:
    const D* descriptor;
};

} // namespace

PeloxClient::PeloxClient(MapletPanel* owner, const String& agentUrl, UCComponent* updateCheck)
    : mapName(parameter(owner, u"map")), pprop(parameter(owner, u"pprop")), psym(parameter(owner, u"psym")),
      skinName(parameter(owner, u"skin")), mid(parameter(owner, u"mid")), sid(parameter(owner, u"sid")),
      smid(parameter(owner, u"smid")), appId(parameter(owner, u"appid")), mapBounds(-1, 0, 0, 0),
      homeExtent(-1, 0, 0, 0), agentUrl(agentUrl), owner(owner), updateCheck(updateCheck), descriptorCache(50, 1.5),
      logRequests(4) {
    authDescriptor = buildAuthenticationDescriptor();
    clientInfoDescriptor = buildClientInfoDescriptor();
}

// Deletes the client, or leaves that to its own thread when it does not end within close's wait.
// runEnded and handedOver are exchanged with run under lock, so exactly one side deletes. A null
// client is ignored.
void PeloxClient::dispose(PeloxClient* client) {
    if (!client)
        return;
    if (!client->close()) {
        client->lock.lock();
        const bool ended = client->runEnded;
        client->handedOver = !ended;
        client->lock.unlock();
        if (!ended) {
            logError(String("PeloxClient: the client thread did not end; the client is left to it"));
            return;
        }
        // It ended just after the wait: it is on its way out.
        client->close();
    }
    delete client;
}

PeloxClient::~PeloxClient() {
    // The thread has ended (close succeeded) or is this one, about to end.
    close();
    // The client's thread has ended, so nothing links a face again; a call still running through one ends first.
    GenericDataSender::releaseClient(this);
    // Entries that were not worked still own a record or a request reference, which disposeEntry
    // gives back.
    while (pipe.size() > 0) {
        MsgPipeCommand* entry = pipe.pop();
        disposeEntry(entry);
        delete entry;
    }
    pipe.close();
    delete authAnswer;
    // The wrappers are deleted one by one first; clear then frees the keys and leaves the values
    // alone.
    HashtableEnumeration cached;
    descriptorCache.elements(cached);
    while (cached.hasMoreElements())
        delete static_cast<D*>(cached.nextElement());
    descriptorCache.clear(true, false);
    delete statusText;
    delete authDescriptor;
    delete clientInfoDescriptor;
}

// Joins the thread, then withdraws the pending requests from the session and completes those still
// open with STATUS_NOT_SENT. False means that the thread did not end in time and no request was
// touched, so the client must not be deleted yet. A second call, as from the destructor, finds
// nothing left to do.
bool PeloxClient::close() {
    stopThread(false);
    lock.lock();
    Thread* t = thread;
    lock.unlock();
    if (t) {
        if (!t->join(CLOSE_WAIT_MS)) {
            logError(String("PeloxClient::close(): the client thread did not end"));
            return false;
        }
        lock.lock();
        thread = nullptr;
        lock.unlock();
        delete t;
    }
    lock.lock();
    Request* auth = authRequest;
    Request* map = mapRequest;
    // The members are emptied before the session cancels: a notification arriving meanwhile does
    // not recognise its request and returns, so the references now in auth, map and logs are
    // released only once.
    authRequest = mapRequest = nullptr;
    Vector logs(logRequests.size() + 1);
    for (int i = 0; i < logRequests.size(); ++i)
        logs.addElement(logRequests.elementAt(i));
    logRequests.removeAllElements(false);
    lock.unlock();
    // Nothing the session still delivers may reach the client: its requests leave the session first.
    if (owner && owner->sessionHolder) {
        SessionHolder* holder = owner->sessionHolder;
        holder->lock.lock();
        Session* session = holder->getSession();
        MCLIENT::MSession* protocol = holder->getClient();
        if (protocol && auth) {
            protocol->setNamedRequest(agentUrl, nullptr);
            protocol->setNamedRequest(commandName(), nullptr);
        }
        if (session) {
            for (Request* r : {auth, map})
                if (r)
                    session->cancelRequest(r);
            for (int i = 0; i < logs.size(); ++i)
                session->cancelRequest(static_cast<Request*>(logs.elementAt(i)));
        }
        holder->lock.unlock();
    }
    // Requests that left the session unanswered end here.
    for (Request* r : {auth, map}) {
        if (!r)
            continue;
        // The client stops listening first, so that the completion below does not come back
        // through notification.
        r->setListener(this, false);
        if (!r->isProcessed())
            r->setProcessed(STATUS_NOT_SENT, nullptr);
        r->release();
    }
    for (int i = 0; i < logs.size(); ++i) {
        Request* r = static_cast<Request*>(logs.elementAt(i));
        r->setListener(this, false);
        // An answer the session handed over after the client had taken the call out of its list.
        MCLIENT::MSession::freeLeftRecord(r);
        if (!r->isProcessed())
            r->setProcessed(STATUS_NOT_SENT, nullptr);
        r->release();
    }
    logs.removeAllElements(false);
    return true;
}

bool PeloxClient::instanceof(int classId) const { return classId == OID_PELOXCLIENT || classId == OID_LISTENER; }

// The fields have no names, so position alone identifies them: strings at 0 and 1, string arrays
// at 2 to 12, strings at 13 to 20, the int at 21, strings at 22 to 24 and a string array at 25.
MGenericDescriptor* PeloxClient::buildAuthenticationDescriptor() {
    D* d = new D();
    const String none;
    auto add = [&](int type, int n) {
        for (int i = 0; i < n; ++i)
            d->addField(none, type, nullptr);
    };
    add(D::STRING, 2);
    add(D::STRING_ARR, 11);
    add(D::STRING, 8);
    add(D::INT, 1);
    add(D::STRING, 3);
    add(D::STRING_ARR, 1);
    return d;
}

MGenericDescriptor* PeloxClient::buildClientInfoDescriptor() {
    D* d = new D();
    for (const char16_t* name : {u"SMID", u"APP-ID", u"CLIENT-IP", u"DOCUMENT", u"USER-AGENT"})
        d->addField(name, D::STRING, nullptr);
    d->addField(u"LONGITUDE", D::DOUBLE, nullptr);
    d->addField(u"LATITUDE", D::DOUBLE, nullptr);
    d->addField(u"WIDTH", D::INT, nullptr);
    for (const char16_t* name : {u"OS", u"OS-VENDOR", u"OS-VERSION"})
        d->addField(name, D::STRING, nullptr);
    d->addField(u"LOAD-TIME", D::INT, nullptr);
    d->addField(u"CTYPE", D::STRING, nullptr);
    d->addField(u"CODEBASE", D::STRING, nullptr);
    return d;
}

// Only an address ending in webservices1.5 gets the suffix. The name can therefore differ from
// agentUrl, which is why sendAuthenticationRequest registers both with the session and close
// clears both.
String PeloxClient::commandName() const {
    String name = agentUrl;
    if (name.endsWith(u"webservices1.5"))
        name.append(u"/peloxagent");
    return name;
}

void PeloxClient::changeState(int newState) {
    state = newState;
    notifyListeners(static_cast<MWORD>(newState), 0, 0, 0, 0, 0);
}

// The text is in place before the state changes, so a listener told of STATE_REFUSED can fetch it
// with getStatusText.
void PeloxClient::refuse(const String& text) {
    lock.lock();
    delete statusText;
    statusText = new String(text);
    lock.unlock();
    changeState(STATE_REFUSED);
}

String PeloxClient::getStatusText() {
    lock.lock();
    String text = statusText ? *statusText : String();
    lock.unlock();
    return text;
}

String PeloxClient::getMapName() {
    lock.lock();
    String name = mapName;
    lock.unlock();
    return name;
}

String PeloxClient::getAppId() {
    lock.lock();
    String id = appId;
    lock.unlock();
    return id;
}

int PeloxClient::getCachedWrappers() {
    lock.lock();
    const int n = descriptorCache.size();
    lock.unlock();
    return n;
}

int PeloxClient::getPendingLogRequests() {
    lock.lock();
    const int n = logRequests.size();
    lock.unlock();
    return n;
}

void PeloxClient::setGenericAnswerHandler(GenericAnswerHandler* handler) {
    lock.lock();
    genericAnswerHandler = handler;
    lock.unlock();
}

// Stores the identity, then authenticates if the owner has a session, by way of the update check
// when there is one. Without a session the client goes offline and request is completed with
// status 0. The thread is started in both cases.
void PeloxClient::connect(const String& newMid, const String& newSid, const String& newSmid, const String& newAppId,
                          const String*, Request* request) {
    lock.lock();
    mid = newMid;
    sid = newSid;
    smid = newSmid;
    appId = newAppId;
    lock.unlock();
    SessionHolder* holder = owner ? owner->sessionHolder : nullptr;
    bool hasSession = false;
    if (holder) {
        holder->lock.lock();
        hasSession = holder->getSession() != nullptr;
        holder->lock.unlock();
    }
    if (hasSession) {
        changeState(STATE_CONNECTING);
        connectWatch.start();
        connected = true;
        if (updateCheck)
            updateCheck->check(this, request);
        else
            sendAuthenticationRequest(true, request);
    } else {
        changeState(STATE_OFFLINE);
        if (request)
            request->setProcessed(0, nullptr);
    }
    startThread();
}

// Both tests are made under lock, so two callers cannot start two threads, and a stopped client
// starts none again.
void PeloxClient::startThread() {
    lock.lock();
    if (!thread && !stopping.load()) {
        thread = new Thread(this, String(u"PeloxClient"));
        thread->start();
    }
    lock.unlock();
}

// Makes request, or a new one, the pending authentication and sends the record. A result other
// than 0 is the session state that prevented sending without force; 0 does not prove a send, since
// the refusals return it too.
int PeloxClient::sendAuthenticationRequest(bool force, Request* request) {
    lock.lock();
    if (authRequest && !authRequest->isProcessed()) {
        const bool other = request && request != authRequest;
        lock.unlock();
        logError(String("NOT sending AuthenticationRequest, since there is already one pending."));
        // The caller hears at once that its request goes nowhere, rather than waiting for it for ever.
        if (other)
            request->setProcessed(STATUS_NOT_SENT, nullptr);
        return 0;
    }
    // Two references are held from here: one belongs to authRequest, the other keeps auth alive
    // during this call. For a new request the creation reference serves as the first.
    Request* old = authRequest;
    if (request)
        request->addRef();
    Request* auth = request ? request : new Request();
    authRequest = auth;
    auth->addRef();
    String customer = mid, client = sid, application = appId;
    lock.unlock();
    if (old) {
        old->setListener(this, false);
        old->release();
    }
    auth->setListener(this, true);
    if (agentUrl.length() == 0) {
        // Nothing goes out: the caller hears so at once rather than waiting for an answer that never comes.
        logError(String("PeloxClient::sendAuthenticationRequest() no agent address"));
        abandonAuthentication(auth);
        return 0;
    }
    connected = true;
    // The record waits in the session's writer, which may outlive the client: it carries its own descriptor.
    VLKNamedRecord* record = new VLKNamedRecord(commandName(), authDescriptor->copy(), true);
    record->setSTRING(0, customer);
    record->setSTRING(1, client);
    // Positions from buildAuthenticationDescriptor: 2 + 11 + 8 = 21 fields lie before the int, and
    // 23 is the second string after it.
    record->setINT(21, authCode);
    record->setSTRING(23, application);
    SessionHolder* holder = owner ? owner->sessionHolder : nullptr;
    if (holder) {
        holder->lock.lock();
        Session* session = holder->getSession();
        MCLIENT::MSession* protocol = holder->getClient();
        const int sessionState = session ? session->getState() : 0;
        if (sessionState != 0 && !force) {
            holder->lock.unlock();
            delete record;
            auth->release();
            return sessionState;
        }
        if (session && protocol) {
            // Records the service sends without a request, under the agent's name or the authentication's, come to
            // the authentication request.
            protocol->setNamedRequest(agentUrl, auth);
            if (!record->name.equals(&agentUrl))
                protocol->setNamedRequest(record->name, auth);
            protocol->sendGenericRequest(record, auth);
            holder->lock.unlock();
            auth->release();
            return 0;
        }
        holder->lock.unlock();
    }
    logError(String("PeloxCIApplication::sendAuthenticationRequest() no session or protocol"));
    delete record;
    abandonAuthentication(auth);
    changeState(STATE_ERROR);
    return 0;
}

// Completes auth and gives back the reference sendAuthenticationRequest holds. The one of
// authRequest is released only while auth is still current; otherwise whoever took it out of the
// member, such as close, releases it.
void PeloxClient::abandonAuthentication(Request* auth) {
    lock.lock();
    const bool current = authRequest == auth;
    if (current)
        authRequest = nullptr;
    lock.unlock();
    auth->setListener(this, false);
    if (current)
        auth->release();
    auth->setProcessed(STATUS_NOT_SENT, nullptr);
    auth->release();
}

// The caller gives up one reference to request with this call: work releases it after sending,
// disposeEntry if the entry is not worked. request may be null, and the client then makes its own.
void PeloxClient::authenticateLater(Request* request) {
    queue(ENTRY_AUTHENTICATE, reinterpret_cast<MWORD>(request));
}

// Describes a call's outer record: six strings at 0 to 5 and the request record at 6. The result
// belongs to the caller, cached or not.
MGenericDescriptor* PeloxClient::wrapperDescriptor(MGenericDescriptor* requestDescriptor, const String& requestName,
                                                   bool cache) {
    auto build = [&] {
        D* d = new D();
        for (const char16_t* name : {u"CustomerID", u"ClientID", u"RequestID", u"AuthenticationKey", u"service",
                                     u"method"})
            d->addField(name, D::STRING, nullptr);
        d->addField(requestName, D::MGENERIC, requestDescriptor->copy());
        return d;
    };
    if (!cache)
        return build();
    const DescriptorKey key(requestDescriptor);
    lock.lock();
    D* found = static_cast<D*>(descriptorCache.get(&key));
    // A descriptor freed and another made at its address must not find the old wrapper.
    if (found && (!found->getName(6)->equals(&requestName) || !sameShape(found->getSubDescriptor(6), requestDescriptor))) {
        // The check above read the copy inside the wrapper, not the descriptor it was once made
        // from, which may be gone. remove frees the key only, hence the separate delete.
        descriptorCache.remove(&key, true, false);
        delete found;
        found = nullptr;
    }
    if (!found) {
        found = build();
        descriptorCache.put(new DescriptorKey(requestDescriptor), found, true, false);
    }
    // The wrapper waits in the session's writer, which may outlive the client and its cache: it gets a copy.
    D* copy = found->copy();
    // Held until the copy is made, because another caller could find the same wrapper outdated and
    // delete it.
    lock.unlock();
    return copy;
}

// Takes wrapper over. True means that it was handed to the protocol client, not that an answer
// came; on false the wrapper is deleted and request completed, after the holder's lock is
// released.
bool PeloxClient::send(VLKNamedRecord* wrapper, Request* request, const char* without) {
    SessionHolder* holder = owner ? owner->sessionHolder : nullptr;
    if (holder) {
        holder->lock.lock();
        MCLIENT::MSession* protocol = holder->getClient();
        if (protocol) {
            // A call ends with its answer: the session lets go of it before its caller hears of the end, so that a
            // close does not end it again.
            protocol->sendGenericRequest(wrapper, request, true);
            holder->lock.unlock();
            return true;
        }
        holder->lock.unlock();
    }
    logError(String(without));
    delete wrapper;
    if (request)
        request->setProcessed(STATUS_NOT_SENT, nullptr);
    return false;
}

// Wraps record for a service and method and sends it. The record belongs to this call from the
// start and is deleted on refusal too, so a caller must not touch it afterwards. An empty service
// is replaced by agentUrl.
bool PeloxClient::sendGenericDataToService(const String& service, const String& method, const String& requestName,
                                           MGeneric* record, Request* request, bool cacheDescriptor) {
    if (!connected.load() || !record || !record->getDescriptor()) {
        delete record;
        if (request)
            request->setProcessed(STATUS_NOT_SENT, nullptr);
        return false;
    }
    D* d = wrapperDescriptor(record->getDescriptor(), requestName, cacheDescriptor);
    lock.lock();
    String customer = mid, client = sid;
    lock.unlock();
    VLKNamedRecord* wrapper = new VLKNamedRecord(agentUrl, d, true);
    wrapper->setSTRING(0, customer);
    wrapper->setSTRING(1, client);
    wrapper->setSTRING(4, service.length() > 0 ? service : agentUrl);
    wrapper->setSTRING(5, method);
    // The record waits in the session's writer, which may outlive its sender's descriptors: it moves onto the
    // wrapper's copy.
    record->rebind(d->getSubDescriptor(6));
    wrapper->setMGENERIC(6, record);
    return send(wrapper, request, "PeloxClient::sendGenericDataToService called without protocol");
}

// Follows the ownership rules of sendGenericDataToService with an unnamed, uncached wrapper: a
// byte, four strings and the record at 5. The identity strings stand in the opposite order here,
// client before customer.
bool PeloxClient::sendGenericDataToAgent(const String& service, const String& method, MGeneric* record,
                                         Request* request) {
    if (!connected.load() || !record || !record->getDescriptor()) {
        delete record;
        if (request)
            request->setProcessed(STATUS_NOT_SENT, nullptr);
        return false;
    }
    D* d = new D();
    const String none;
    d->addField(none, D::BYTE, nullptr);
    for (int i = 0; i < 4; ++i)
        d->addField(none, D::STRING, nullptr);
    d->addField(none, D::MGENERIC, record->getDescriptor()->copy());
    lock.lock();
    String customer = mid, client = sid;
    lock.unlock();
    VLKNamedRecord* wrapper = new VLKNamedRecord(agentUrl, d, true);
    wrapper->setBYTE(0, 2);
    wrapper->setSTRING(1, client);
    wrapper->setSTRING(2, customer);
    wrapper->setSTRING(3, service.length() > 0 ? service : agentUrl);
    wrapper->setSTRING(4, method);
    record->rebind(d->getSubDescriptor(5));
    wrapper->setMGENERIC(5, record);
    return send(wrapper, request, "PeloxClient::sendGenericDataToAgent called without protocol");
}

// Sends the caller's pairs followed by the client's own four, and frees pairs with its contents;
// null adds nothing. A name given twice is sent twice: the ready call of sendUsageStatistics
// passes seven pairs, goes out with eleven and carries peloxversion doubly.
void PeloxClient::sendLogRequest(const String& logKey, Vector* pairs) {
    Vector keys(8), values(8);
    if (pairs) {
        for (int i = 0; i < pairs->size(); ++i) {
            Vector* pair = static_cast<Vector*>(pairs->elementAt(i));
            if (!pair || pair->size() < 2)
                continue;
            keys.addElement(new String(*static_cast<String*>(pair->elementAt(0))));
            values.addElement(new String(*static_cast<String*>(pair->elementAt(1))));
        }
        for (int i = 0; i < pairs->size(); ++i) {
            Vector* pair = static_cast<Vector*>(pairs->elementAt(i));
            if (pair)
                pair->removeAllElements(true);
            delete pair;
        }
        pairs->removeAllElements(false);
        delete pairs;
    }
    lock.lock();
    const String own[4][2] = {{String(u"mid"), mid},
                              {String(u"sid"), sid},
                              {String(u"ts"), decimal(System::currentTimeMillis())},
                              {String(u"peloxversion"), appId}};
    lock.unlock();
    for (const auto& pair : own) {
        keys.addElement(new String(pair[0]));
        values.addElement(new String(pair[1]));
    }
    MGeneric* record = logRecord(logKey, keys, values);
    keys.removeAllElements(true);
    values.removeAllElements(true);
    // The list holds the creation reference; this call holds its own while it sends.
    Request* r = new Request();
    r->addRef();
    r->setListener(this, true);
    // Listed before it is sent, because notification recognises a log request by this list. A
    // refused send completes the request during the call, and r keeps it alive after the list's
    // reference has been released.
    lock.lock();
    logRequests.addElement(reinterpret_cast<Object*>(r));
    lock.unlock();
    sendGenericDataToService(String(u"PeloxAuthenticationService"), String(u"log"), String(u"LogRequest"), record, r,
                             false);
    r->release();
}

void PeloxClient::sendUsageStatistics() {
    if (!connected.load())
        return;
    lock.lock();
    const String serviceMap = smid, application = appId;
    lock.unlock();
    Vector* load = new Vector(1);
    load->addElement(pairOf(String(u"smid"), serviceMap));
    sendLogRequest(String(u"load"), load);
    Vector* maplet = new Vector(1);
    maplet->addElement(pairOf(String(u"smid"), serviceMap));
    sendLogRequest(String(u"maplet"), maplet);
    // Holds session state, error code and error text, each followed by a bar: 0, 5 and x give
    // 0|5|x|. A holder without session and protocol gives 0|0||, no holder an empty text.
    String status;
    int64_t received = 0, sent = 0;
    SessionHolder* holder = owner ? owner->sessionHolder : nullptr;
    if (holder) {
        holder->lock.lock();
        Session* session = holder->getSession();
        MCLIENT::MSession* protocol = holder->getClient();
        status.append(session ? session->getState() : 0).append(u"|");
        // The last status is written by the session's dispatch thread under the client's lock.
        if (protocol)
            protocol->lock.lock();
        status.append(protocol ? protocol->errorCode : 0).append(u"|");
        if (protocol)
            status.append(protocol->errorText);
        if (protocol)
            protocol->lock.unlock();
        status.append(u"|");
        if (session) {
            received = session->getCounters().getReceived();
            sent = session->getCounters().getSent();
        }
        holder->lock.unlock();
    }
    String osName, osVendor, osVersion;
    System::getOSInfo(osName, osVendor, osVersion);
    Vector* ready = new Vector(7);
    ready->addElement(pairOf(String(u"status"), status));
    ready->addElement(pairOf(String(u"bytesin"), decimal(received)));
    ready->addElement(pairOf(String(u"bytesout"), decimal(sent)));
    ready->addElement(pairOf(String(u"osname"), osName));
    ready->addElement(pairOf(String(u"osver"), osVersion));
    ready->addElement(pairOf(String(u"peloxversion"), application));
    ready->addElement(pairOf(String(u"smid"), serviceMap));
    sendLogRequest(String(u"ready"), ready);
}

// Asks the owner to open the map; the end comes back through notification and is worked by
// mapDone. mapRequest holds one reference, added for a given request and the creation reference
// for a new one. A request still pending is replaced.
void PeloxClient::openMap(Request* request) {
    if (request)
        request->addRef();
    Request* r = request ? request : new Request();
    int mode = MapletPanel::MODE_STORED;
    // Being offline overrides the parameter. Otherwise a persistenceDuration of 0 selects the live
    // mode, and another number, such as the default 2592000, the stored one.
    if (state.load() == STATE_OFFLINE) {
        mode = MapletPanel::MODE_OFFLINE;
    } else {
        const String empty;
        const String fallback(u"2592000");
        const String* text =
            owner && owner->application ? owner->application->getParameter(String(u"persistenceDuration"), &fallback)
                                        : &fallback;
        mode = Integer::parseInt(text ? *text : empty) != 0 ? MapletPanel::MODE_STORED : MapletPanel::MODE_LIVE;
    }
    lock.lock();
    Request* old = mapRequest;
    mapRequest = r;
    const String name = mapName;
    lock.unlock();
    if (old) {
        old->setListener(this, false);
        old->release();
    }
    r->setListener(this, true);
    if (!owner) {
        r->setProcessed(-1, nullptr);
        return;
    }
    owner->openMap(name, r, mode);
}

// Works out the map bounds, passes them to the canvas and answers the home extent. The result is
// null without a map; otherwise it points into the client and must not be deleted.
Rectangle* PeloxClient::getMapExtent() {
    if (!owner || !owner->maplet)
        return nullptr;
    Maplet* maplet = owner->maplet;
    maplet->lock.lock();
    VLKPMap* map = maplet->map;
    maplet->lock.unlock();
    if (!map)
        return nullptr;
    lock.lock();
    // A width of 0 marks bounds not worked out yet. The service's extent is converted by the map;
    // without one the bounds are the whole raster, starting at 0, 0.
    if (mapBounds.width == 0) {
        AuthenticationAnswer answer(authAnswer);
        if (answer.hasExtent) {
            mapBounds.x = map->worldToX(answer.extent[0]);
            mapBounds.y = map->worldToY(answer.extent[1]);
            mapBounds.width = map->worldToX(answer.extent[2]);
            mapBounds.height = map->worldToY(answer.extent[3]);
        } else {
            mapBounds.x = 0;
            mapBounds.y = 0;
            mapBounds.width = map->rasterWidth;
            mapBounds.height = map->rasterHeight;
        }
    }
    Rectangle bounds = mapBounds;
    // The first bounds become the home extent unless setHomeExtent has already given one.
    if (!homeTaken) {
        homeExtent = mapBounds;
        homeTaken = true;
    }
    lock.unlock();
    if (maplet->canvas)
        maplet->canvas->accessMapBounds(true, &bounds);
    return &homeExtent;
}

void PeloxClient::setHomeExtent(const Rectangle& extent) {
    lock.lock();
    homeExtent = extent;
    homeTaken = true;
    lock.unlock();
}

// Reaches the thread wherever it waits: the notification wakes handleRecord, the urgent entry
// wakes pop. stopping must be set first, since the woken thread tests it. Even with wait the
// Thread object is kept, for close to delete.
void PeloxClient::stopThread(bool wait) {
    stopping = true;
    stopped.notifyAll();
    lock.lock();
    Thread* t = thread;
    lock.unlock();
    if (!t)
        return;
    pipe.push(ENTRY_STOP, MsgPipeCommand::URGENT, 0, 0);
    if (!wait)
        return;
    logError(String("#DEBUG# PeloxClient thread shutdown pending..."));
    Stopwatch watch;
    t->join(3000);
    logError(String("#DEBUG# PeloxClient thread shutdown takes [msec]: ") + watch.elapsed());
}

// Passes argument to the client thread together with its ownership. If the pipe refuses the entry,
// disposeEntry releases the argument at once, so the caller has nothing to free whether the result
// is true or false.
bool PeloxClient::queue(int kind, MWORD argument) {
    if (pipe.push(kind, 1, argument, 0) >= 0)
        return true;
    MsgPipeCommand entry(kind, 1, argument, 0);
    disposeEntry(&entry);
    return false;
}

void PeloxClient::disposeEntry(MsgPipeCommand* entry) {
    if (!entry)
        return;
    if (entry->cmd == ENTRY_ANSWER)
        delete reinterpret_cast<MGeneric*>(entry->arg1);
    else if (entry->cmd == ENTRY_MAP_DONE)
        reinterpret_cast<Request*>(entry->arg1)->release();
    else if (entry->cmd == ENTRY_AUTHENTICATE && entry->arg1) {
        // An authentication that will not be sent ends its request.
        Request* request = reinterpret_cast<Request*>(entry->arg1);
        if (!request->isProcessed())
            request->setProcessed(STATUS_NOT_SENT, nullptr);
        request->release();
    }
}

// Takes records from the map command API and the ends of the client's own requests. What ended is
// settled under lock and the work follows outside it. A request the client no longer knows is
// ignored, which close relies on.
int PeloxClient::notification(ListenerSupport* source, MWORD, MWORD w2, MWORD w3, MWORD, MWORD, MWORD) {
    if (!source || !source->instanceof(OID_MREQUEST)) {
        // The map command API hands its records to the client thread.
        Object* record = reinterpret_cast<Object*>(w2);
        if (record && record->instanceof(OID_MGENERIC))
            queue(ENTRY_ANSWER, reinterpret_cast<MWORD>(record));
        return 0;
    }
    Request* request = static_cast<Request*>(source);
    Object* result = reinterpret_cast<Object*>(w3);
    const bool fromSession = result && result->instanceof(OID_SESSION);
    lock.lock();
    const bool isLog = logRequests.contains(reinterpret_cast<Object*>(request));
    if (isLog)
        logRequests.removeElement(reinterpret_cast<Object*>(request), false);
    const bool isMap = request == mapRequest;
    if (isMap)
        mapRequest = nullptr;
    const bool isAuth = request == authRequest;
    // An answered authentication stays in authRequest, because records sent without a request are
    // delivered to it later. One dropped by the session is taken out, and service calls are
    // refused until connected is set again.
    if (isAuth && fromSession) {
        authRequest = nullptr;
        connected = false;
    }
    lock.unlock();
    if (isLog) {
        request->setListener(this, false);
        // The answered request has left the session: its answer is the client's.
        if (MGeneric* answer = fromSession ? nullptr : dynamic_cast<MGeneric*>(result)) {
            request->result = nullptr;
            delete answer;
        }
        request->release();
        return 0;
    }
    if (isMap) {
        request->setListener(this, false);
        // The reference mapRequest held goes with the entry; mapDone or disposeEntry releases it.
        queue(ENTRY_MAP_DONE, reinterpret_cast<MWORD>(request));
        return 0;
    }
    if (!isAuth)
        return 0;
    if (fromSession) {
        dropFromSession(request);
        return 0;
    }
    answerAuthentication(request, result);
    return 0;
}

void PeloxClient::dropFromSession(Request* request) {
    request->setListener(this, false);
    request->release();
}

// Takes the record out of the request, so that each path below must delete, store or queue it. A
// result of another class stays with the request and only leads to the error state.
void PeloxClient::answerAuthentication(Request* request, Object* result) {
    VLKNamedRecord* record = dynamic_cast<VLKNamedRecord*>(result);
    if (record)
        request->result = nullptr;
    if (!record) {
        logError(String("PeloxService: invalid answer object"));
        changeState(STATE_ERROR);
        return;
    }
    if (!record->flag) {
        // The call's name is the agent's address, which no log line carries.
        logError(String("PeloxClient: service not available: "));
        delete record;
        changeState(STATE_NO_SERVICE);
        return;
    }
    const AuthenticationAnswer answer(record);
    switch (answer.status) {
    case AuthenticationAnswer::FAILED:
        logError(String("PeloxClient: received error answer"));
        delete record;
        changeState(STATE_ERROR);
        return;
    case AuthenticationAnswer::INACTIVE:
        logError(String("PeloxClient: received inactivity answer for MID, text: ") + answer.mapName);
        delete record;
        refuse(answer.mapName);
        return;
    case AuthenticationAnswer::ACCEPTED: {
        // changeState is not used here, since the listeners may be told only once authAnswer holds
        // the record. Replacing an earlier answer marks a reconnection.
        state = STATE_CONNECTED;
        lock.lock();
        if (authAnswer) {
            delete authAnswer;
            reconnected = true;
        }
        authAnswer = record;
        lock.unlock();
        notifyListeners(STATE_CONNECTED, 0, 0, 0, 0, 0);
        onConnected();
        return;
    }
    default:
        // Records sent without a request come this way too: a first byte of 13 is none of the
        // three statuses and goes on to handleRecord. A missing status reads as 0 and is dropped
        // there unless the handler accepts the record.
        queue(ENTRY_ANSWER, reinterpret_cast<MWORD>(record));
        return;
    }
}

void PeloxClient::onConnected() {
    if (!takeConnectAnswer())
        return;
    queue(ENTRY_CONNECTED, 0);
    queue(ENTRY_OPEN_MAP, 0);
}

// Fills the names and the further text only where they are empty, so a start parameter or an
// earlier answer wins: a map parameter of a stays a when the answer says b. False when the state
// has changed meanwhile.
bool PeloxClient::takeConnectAnswer() {
    if (state.load() != STATE_CONNECTED) {
        logError(String("PeloxClient::onConnected: not connected"));
        return false;
    }
    lock.lock();
    const AuthenticationAnswer answer(authAnswer);
    if (skinName.length() == 0 && answer.hasSkinName)
        skinName = answer.skinName;
    if (mapName.length() == 0 && answer.hasMapName)
        mapName = answer.mapName;
    if (extraText.length() == 0 && answer.hasExtraText)
        extraText = answer.extraText;
    GenericAnswerHandler* handler = genericAnswerHandler;
    lock.unlock();
    if (handler)
        handler->connected(this);
    return true;
}

void PeloxClient::afterConnect() {
    sendUsageStatistics();
    tellMrc();
}

void PeloxClient::tellMrc() {
    if (!owner)
        return;
    SkinRP* root = owner->skinRP;
    if (root)
        root->lock();
    if (MWTComponent* mrc = owner->findChild(String(u"MRC")))
        mrc->handleSkinEvent(100, owner, 0, 0, false, nullptr, nullptr);
    if (root)
        root->unlock();
}

// True while an accepted client's maplet has no map or one whose infoRead is not set. Without an
// accepted answer records are not held up. The two locks are not nested.
bool PeloxClient::waitingForMap() {
    lock.lock();
    const bool accepted = authAnswer != nullptr;
    lock.unlock();
    if (!accepted || !owner || !owner->maplet)
        return false;
    Maplet* maplet = owner->maplet;
    maplet->lock.lock();
    const bool open = maplet->map && maplet->map->infoRead;
    maplet->lock.unlock();
    return !open;
}

// Works one record on the client thread and deletes it unless a handler or a component takes it
// over. Entries behind it in the pipe wait as long as it does.
void PeloxClient::handleRecord(MGeneric* record) {
    // Map commands wait for the map, but neither for ever nor past the client's stop.
    Stopwatch waited;
    // Each wait is bounded and stopping is tested again after it, so a wake-up that comes just
    // before the wait delays the stop without losing it.
    while (!stopping.load() && waitingForMap() && waited.elapsed() < mapWaitMs)
        stopped.wait(300);
    if (stopping.load()) {
        delete record;
        return;
    }
    answerCount += 1;
    // A connected client drops the record when its session is gone or not in state 0. With
    // connected false the session is not asked, so the record is still handled.
    if (connected.load() && owner && owner->sessionHolder) {
        SessionHolder* holder = owner->sessionHolder;
        holder->lock.lock();
        Session* session = holder->getSession();
        const bool broken = !session || session->getState() != 0;
        holder->lock.unlock();
        if (broken) {
            delete record;
            return;
        }
    }
    const int code = PeerRecord::byteAt(record, 0, 0);
    lock.lock();
    GenericAnswerHandler* handler = genericAnswerHandler;
    lock.unlock();
    if (handler && handler->accept(this, record))
        return;
    // 0, 5, 12 and -3 are dropped here without a log line. 1 and -2 pass on and are logged as
    // unknown, as 14 is; the mask makes -2 appear as 254.
    if (code != 1 && code != -2 && code <= 12) {
        delete record;
        return;
    }
    if (code != 13) {
        logError(String("unknown Answer received : ") + (code & 0xFF));
        delete record;
        return;
    }
    String name;
    PeerRecord::stringAt(record, 2, name);
    SkinRP* root = owner ? owner->skinRP : nullptr;
    if (root)
        root->lock();
    MWTComponent* target = owner && name.length() > 0 ? owner->findChild(name) : nullptr;
    // Only the components made for the service's messages take them: another one could read the record as an
    // event of its own.
    const bool receiver = dynamic_cast<ServerMessageTarget*>(target) != nullptr;
    bool taken = false;
    if (target && !receiver)
        logError(String("Component does not take generic messages, message ignored. Comp name: ") + name);
    if (receiver) {
        // Linked to this client before it gets the record, the component can already send service
        // calls while it handles it.
        if (GenericDataSender* face = dynamic_cast<GenericDataSender*>(target))
            face->setClient(this);
        // A result other than 0 means that the component now owns the record.
        taken = target->handleSkinEvent(13, owner, 0, 0, false, record, nullptr) != 0;
    }
    if (root)
        root->unlock();
    if (!target)
        logError(String("Component for handling generic messages not set or defined in skin. Comp name: ") + name);
    if (!taken)
        delete record;
}

void PeloxClient::setCopyright() {
    if (!owner)
        return;
    MWTComponent* child = owner->findChild(String(u"COPYRIGHT"));
    if (!child || !child->instanceof(OID_LIBUTTON))
        return;
    LIButton* button = static_cast<LIButton*>(child);
    lock.lock();
    const AuthenticationAnswer answer(authAnswer);
    const String name = mapName;
    lock.unlock();
    String text = answer.copyright;
    if (text.length() == 0) {
        const int cut = name.indexOf(u'_');
        String* skinText = owner->getSkinString(String(u"COPYRIGHT_") + (cut >= 0 ? name.substring(0, cut) : name));
        if (skinText)
            text = *skinText;
    }
    if (text.length() > 0)
        button->setText(&text, owner->getSkinFont(String(u"FONT_COPYRIGHT")));
}

void PeloxClient::mapDone(Request* request) {
    VLKPMap* map = dynamic_cast<VLKPMap*>(request->result);
    const bool open = map && map->infoRead && request->status == 0;
    request->release();
    if (!open) {
        logError(String("map not opened"));
        changeState(STATE_MAP_NOT_OPENED);
        return;
    }
    SkinRP* root = owner->skinRP;
    if (root)
        root->lock();
    owner->openPainter(nullptr, nullptr);
    getMapExtent();
    Maplet* maplet = owner->maplet;
    maplet->lock.lock();
    const bool hasView = maplet->view != nullptr;
    maplet->lock.unlock();
    if (!hasView && maplet->canvas) {
        MapView* view = new MapView(maplet->canvas);
        view->fitBounds(0, 0, map->rasterWidth, map->rasterHeight, 0);
        owner->setMapView(view);
    }
    setCopyright();
    if (root)
        root->unlock();
    notifyListeners(0, 0, 0, 0, 0, 0);
}

// Settles under lock, once work has returned, whether this thread must delete the client. thread
// is cleared in that case, so that close, called by the destructor, does not make the thread join
// itself.
void PeloxClient::run() {
    work();
    lock.lock();
    runEnded = true;
    Thread* own = handedOver ? thread : nullptr;
    if (own)
        thread = nullptr;
    lock.unlock();
    if (!own)
        return;
    // Handed over by dispose: this thread is the client's last holder. Its system thread touches neither object
    // once let go.
    own->leave();
    delete own;
    delete this;
}

// Takes entries until a stop entry, an unknown kind or a null from pop. stopping is tested between
// entries, so a stop set during a long one ends the loop at once; the destructor frees what
// remains.
void PeloxClient::work() {
    while (!stopping.load()) {
        MsgPipeCommand* entry = pipe.pop();
        if (!entry)
            return;
        switch (entry->cmd) {
        case ENTRY_OPEN_MAP:
            openMap(nullptr);
            break;
        case ENTRY_CONNECTED:
            afterConnect();
            break;
        case ENTRY_MAP_DONE:
            mapDone(reinterpret_cast<Request*>(entry->arg1));
            break;
        case ENTRY_ANSWER:
            handleRecord(reinterpret_cast<MGeneric*>(entry->arg1));
            break;
        case ENTRY_AUTHENTICATE: {
            Request* request = reinterpret_cast<Request*>(entry->arg1);
            // sendAuthenticationRequest takes references of its own, so the entry's can be
            // released right after it.
            sendAuthenticationRequest(true, request);
            if (request)
                request->release();
            break;
        }
        case ENTRY_STOP:
        default:
            delete entry;
            return;
        }
        delete entry;
    }
}
