// The base of every map-service call component and the request descriptors built from field tables.
#include "pelox/ServiceRequestHandler.h"

#include <chrono>

#include "maplet/SessionHolder.h"
#include "mbase/ClassIds.h"
#include "mbase/Log.h"
#include "mbase/Vector.h"
#include "mutil/Request.h"
#include "platform/os/Clock.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"

namespace {

// Carries one protocol request from newRequest to its end and turns the answer record into a call
// of answer or onError. The request sits in pending, and whoever clears that field under lock, be
// it notification, cancel, newRequest or the destructor, takes over its reference and must release
// it. While notification works on an answer, answeringThread marks the handler as in use, and
// cancel or deletion on another thread waits for that mark to go. The static functions are
// independent of any call: they build descriptors and request records and search answers by field
// name.
constexpr int LOG_ERROR = 4;
// The wait for an answer looks at the clock in steps this long, so that it follows a clock that tests move.
constexpr int ANSWER_WAIT_STEP_MS = 10;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

using D = MGenericDescriptor;

D* fields(std::initializer_list<std::pair<const MCHAR*, int>> list) {
    D* d = new D();
    for (const auto& f : list)
        d->addField(f.first, f.second, nullptr);
    return d;
}

} // namespace

ServiceRequestHandler::ServiceRequestHandler(SessionHolder* sessionHolder) : sessionHolder(sessionHolder) {}

ServiceRequestHandler::~ServiceRequestHandler() {
    lock.lock();
    // A timeout is only logged here, as a destructor cannot refuse; dispose asks cancel first and
    // so avoids this case.
    if (!awaitAnswer())
        logError(String("ServiceRequestHandler: deleted while an answer still runs"));
    Request* r = pending;
    pending = nullptr;
    MGeneric* answer = lastAnswer;
    lastAnswer = nullptr;
    // The members are emptied under lock but freed after it, because withdraw calls the session
    // and the request.
    lock.unlock();
    delete answer;
    withdraw(r);
}

// Expects r to be out of pending already and lock to be free; r's reference is used up here.
void ServiceRequestHandler::withdraw(Request* r) {
    if (!r)
        return;
    r->setListener(this, false);
    // Out of the session first, so that it cannot complete the request afterwards.
    if (!r->isProcessed() && sessionHolder) {
        // Held over both the read and the call, so that a close taking the same lock cannot fall
        // between them.
        sessionHolder->lock.lock();
        if (Session* session = sessionHolder->getSession())
            session->cancelRequest(r);
        sessionHolder->lock.unlock();
    }
    // An answer the session handed over after the call stopped being pending: notification no longer took it.
    MCLIENT::MSession::freeLeftRecord(r);
    // Still open here means that no answer came, so anyone watching the request sees it end with
    // 0.
    if (!r->isProcessed())
        r->setProcessed(0, nullptr);
    r->release();
}

bool ServiceRequestHandler::awaitAnswer() {
    const std::thread::id me = std::this_thread::get_id();
    // Waiting for the own thread would never end: a cancel from inside answer lets the handler go
    // instead.
    if (answeringThread == me) {
        releaseAnswer();
        return true;
    }
    // Fixed once, so early wake-ups do not extend the wait: starting at tick 1000, it gives up at
    // 6000.
    const uint64_t deadline = plat::tickMillis() + ANSWER_WAIT_MS;
    // A default thread id stands for no answer in progress.
    while (answeringThread != std::thread::id()) {
        if (plat::tickMillis() >= deadline)
            return false;
        // The wait gives up lock while it sleeps, without which the answering thread could not
        // enter releaseAnswer.
        answerEnded.wait_for(lock, std::chrono::milliseconds(ANSWER_WAIT_STEP_MS));
    }
    return true;
}

// Needs an answer in progress on this thread, since answerReleased points to a local variable of
// its notification. That flag outlives the handler, which is how notification learns that it must
// not touch members any more.
void ServiceRequestHandler::releaseAnswer() {
    *answerReleased = true;
    answerReleased = nullptr;
    answeringThread = std::thread::id();
    answerEnded.notify_all();
}

void ServiceRequestHandler::answerHandled() {
    lock.lock();
    // A second call finds no thread id and does nothing, so answer may call this early and
    // notification may still check afterwards.
    if (answeringThread == std::this_thread::get_id())
        releaseAnswer();
    lock.unlock();
}

MGeneric* ServiceRequestHandler::takeAnswer() {
    lock.lock();
    MGeneric* answer = lastAnswer;
    // Emptied so that neither the next answer nor the destructor deletes the record handed out.
    lastAnswer = nullptr;
    lock.unlock();
    return answer;
}

bool ServiceRequestHandler::instanceof(int classId) const { return Listener::instanceof(classId); }

void ServiceRequestHandler::onCancelled(ListenerSupport*, Session*) {}

void ServiceRequestHandler::onError() {}

void ServiceRequestHandler::onDone() {}

int ServiceRequestHandler::getStatus() {
    lock.lock();
    const int s = status;
    lock.unlock();
    return s;
}

Session* ServiceRequestHandler::currentSession() { return sessionHolder ? sessionHolder->getSession() : nullptr; }

Request* ServiceRequestHandler::newRequest() {
    Request* r = new Request();
    // Listening starts before the request becomes pending and before the caller can send it, so no
    // completion is missed.
    r->setListener(this, true);
    lock.lock();
    Request* old = pending;
    pending = r;
    lock.unlock();
    // A call the caller left running leaves the session, so that its answer, should one still come, is not left
    // on it.
    withdraw(old);
    return r;
}

// The result object arrives in w3 and the request's status in w4. A cancel that has already
// cleared pending makes this return at the first test, so a request is ended by one side only.
int ServiceRequestHandler::notification(ListenerSupport* source, MWORD, MWORD, MWORD w3, MWORD w4, MWORD, MWORD) {
    Object* result = reinterpret_cast<Object*>(w3);
    const int requestStatus = static_cast<int>(w4);
    lock.lock();
    Request* request = pending;
    // A late completion of a withdrawn or replaced request ends here. The cast matters: the
    // listener base may lie at another address than the request itself.
    if (!request || static_cast<ListenerSupport*>(request) != source) {
        lock.unlock();
        return 0;
    }
    if (result && result->instanceof(OID_SESSION)) {
        // The session dropped the call; the request stays pending until cancel.
        status = STATUS_DROPPED;
        lock.unlock();
        onCancelled(source, static_cast<Session*>(result));
        return 0;
    }
    // Cleared in the same locked stretch that sets answeringThread, so a cancel sees either a
    // pending request or a running answer, never a gap between the two.
    pending = nullptr;
    // A cancel on another thread waits from here until the answer lets the handler go.
    bool released = false;
    answeringThread = std::this_thread::get_id();
    answerReleased = &released;
    lock.unlock();
    VLKNamedRecord* record = dynamic_cast<VLKNamedRecord*>(result);
    MGeneric* response = nullptr;
    if (record) {
        // The answer is the handler's from here on.
        request->result = nullptr;
        // An unusable record is deleted at once and never reaches lastAnswer, so an older usable
        // answer stays there.
        const int at = responseIndex(record);
        if (at >= 0) {
            response = record->getMGENERIC(at);
        } else {
            logError(String("ServiceRequestHandler::call error: serviceFound=") + (record->flag ? 1 : 0) +
                     String(" size=") + record->getFieldCount());
            delete record;
            record = nullptr;
        }
    }
    // With a response the status is 1 whatever the request says. Without one, a request status of
    // -7 stays -7, while 0 or 200 becomes -1.
    const int ended = response ? STATUS_ANSWERED : requestStatus < 0 ? requestStatus : STATUS_FAILED;
    lock.lock();
    status = ended;
    MGeneric* previous = nullptr;
    if (record) {
        previous = lastAnswer;
        lastAnswer = record;
    }
    lock.unlock();
    // Response pointers from the previous answer end here, before the subclass sees the new one.
    delete previous;
    request->setListener(this, false);
    if (requestStatus != STATUS_KEEP) {
        // The request is already complete; this only takes it out of the session, except for
        // STATUS_KEEP.
        if (Session* session = currentSession())
            session->cancelRequest(request);
    }
    if (response)
        answer(response);
    else
        onError();
    // Once released the handler may be gone (deleted by a caller the answer completed).
    if (!released)
        answerHandled();
    // Uses the local pointer and no member, as the handler may be deleted by now; this drops the
    // reference taken over from pending.
    request->release();
    return 0;
}

bool ServiceRequestHandler::cancel() {
    lock.lock();
    // Waiting comes before pending is read: an answer still running may start a new request, which
    // is then cancelled too.
    const bool ended = awaitAnswer();
    Request* r = pending;
    pending = nullptr;
    lock.unlock();
    withdraw(r);
    onDone();
    return ended;
}

// After a successful cancel nothing is pending or in use, so the destructor that follows has no
// wait.
void ServiceRequestHandler::dispose(ServiceRequestHandler* handler) {
    if (!handler)
        return;
    if (!handler->cancel()) {
        // The answer reaches the handler and everything it owns: all of it stays.
        logError(String("ServiceRequestHandler: an answer still runs, the handler is kept"));
        return;
    }
    delete handler;
}

// Static, so it still works after answerHandled, when the handler may already be deleted.
void ServiceRequestHandler::finish(Request* request, int s, Object* result) {
    if (!request)
        return;
    request->setProcessed(s, result);
    request->release();
}

int ServiceRequestHandler::responseIndex(const VLKNamedRecord* answer) {
    // Index 6 needs at least seven fields: a record with six ends at index 5 and gives -1.
    if (!answer || !answer->flag || answer->getFieldCount() <= 6)
        return -1;
    const MGenericDescriptor* d = answer->getDescriptor();
    if (d->getType(6) != MGenericDescriptor::MGENERIC || !d->getName(6)->equalsIgnoreCase(u"response"))
        return -1;
    return answer->getMGENERIC(6) ? 6 : -1;
}

MGenericDescriptor* ServiceRequestHandler::buildDescriptor(const FieldEntry* table, int count) {
    MGenericDescriptor* d = new MGenericDescriptor();
    for (int i = 0; i < count; ++i) {
        const FieldEntry& e = table[i];
        // A value descriptor's name wins over ready. An unknown name gives null, and the field is
        // then added without a nested descriptor.
        MGenericDescriptor* sub = e.valueDescriptor ? buildValueDescriptor(String(e.valueDescriptor)) : e.ready;
        d->addField(e.name, e.type, sub);
    }
    return d;
}

// Each call builds a new tree that belongs to the caller. "ArrayOfPointPoint" nests three levels:
// Point holds a LatLongCoordinate, which holds a Coordinate with the two doubles.
MGenericDescriptor* ServiceRequestHandler::buildValueDescriptor(const String& name) {
    if (name.equals(u"Coordinate"))
        return fields({{u"Longitude", D::DOUBLE}, {u"Latitude", D::DOUBLE}});
    if (name.equals(u"LatLongCoordinate")) {
        D* d = new D();
        d->addField(u"Coordinate", D::MGENERIC, buildValueDescriptor(String(u"Coordinate")));
        return d;
    }
    if (name.equals(u"ArrayOfPointPoint")) {
        D* d = new D();
        d->addField(u"Point", D::MGENERIC, buildValueDescriptor(String(u"LatLongCoordinate")));
        return d;
    }
    if (name.equals(u"Coordinates"))
        return fields({{u"Longitudes", D::DOUBLE_ARR}, {u"Latitudes", D::DOUBLE_ARR}});
    if (name.equals(u"LayerID"))
        return fields({{u"LayerID", D::STRING}});
    if (name.equals(u"Address"))
        return fields({{u"ID", D::STRING},
                       {u"HouseNo", D::STRING},
                       {u"Street", D::STRING},
                       {u"ZIP", D::STRING},
                       {u"City", D::STRING},
                       {u"District", D::STRING},
                       {u"County", D::STRING},
                       {u"State", D::STRING},
                       {u"Country", D::STRING}});
    if (name.equals(u"KeyValuePair"))
        return fields({{u"key", D::STRING}, {u"value", D::STRING}});
    logError(String("requested an unknown Descriptor, returning zero"));
    return nullptr;
}

MGenericDescriptor* ServiceRequestHandler::buildPropertiesDescriptor() {
    D* d = new D();
    d->addField(u"Properties", D::MGENERIC_ARR, buildValueDescriptor(String(u"KeyValuePair")));
    return d;
}

MGenericDescriptor* ServiceRequestHandler::buildKeyValuePairDescriptor() {
    D* d = new D();
    d->addField(u"KeyValuePair", D::MGENERIC_ARR, nullptr);
    return d;
}

MGeneric* ServiceRequestHandler::makeLatLongCoordinate(MGenericDescriptor* descriptor, double longitude,
                                                       double latitude) {
    // Sub-descriptor 0 is the "Coordinate" one, whose order is longitude, then latitude. A
    // position of 8.5 and 50.0 degrees is stored as 510.0 and 3000.0.
    MGeneric* inner = new MGeneric(descriptor->getSubDescriptor(0), nullptr, MGeneric::SHARED_DESCRIPTOR);
    inner->setDOUBLE(0, longitude * 60.0);
    inner->setDOUBLE(1, latitude * 60.0);
    MGeneric* outer = new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
    outer->setMGENERIC(0, inner);
    return outer;
}

// count is the number of pairs, not of strings: {"a", "1", "b", "2"} goes with 2 and gives two
// records. With 0 the vector is empty, though made with capacity 1.
Vector* ServiceRequestHandler::makePairs(MGenericDescriptor* descriptor, const MCHAR* const* pairs, int count) {
    Vector* v = new Vector(count > 0 ? count : 1);
    for (int i = 0; i < count; ++i) {
        MGeneric* pair = new MGeneric(descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
        pair->setSTRING(0, pairs[2 * i]);
        pair->setSTRING(1, pairs[2 * i + 1]);
        v->addElement(pair);
    }
    return v;
}

int ServiceRequestHandler::findField(const MGeneric* record, int type, const MCHAR* const* names, int count) {
    if (!record || record->getFieldCount() == 0)
        return -1;
    const MGenericDescriptor* d = record->getDescriptor();
    // The record's field order decides, not the order of names: with fields "PeloxRoute", "Route"
    // and names {"Route", "PeloxRoute"} the result is 0.
    for (int i = 0; i < d->size(); ++i) {
        if (d->getType(i) != type)
            continue;
        for (int n = 0; n < count; ++n) {
            if (d->getName(i)->equalsIgnoreCase(names[n]))
                return i;
        }
    }
    return -1;
}

MGeneric* ServiceRequestHandler::getRecordByNames(const MGeneric* record, int type, const MCHAR* const* names,
                                                  int count) {
    const int i = findField(record, type, names, count);
    // The field is read as a record, so type has to be a record type.
    return i >= 0 ? record->getMGENERIC(i) : nullptr;
}

MGeneric* ServiceRequestHandler::findInRecords(const Vector* records, int type, const MCHAR* const* names,
                                               int count) {
    if (!records)
        return nullptr;
    for (int i = 0; i < records->size(); ++i) {
        MGeneric* found =
            getRecordByNames(static_cast<const MGeneric*>(records->elementAt(i)), type, names, count);
        // A matching field that holds null does not end the search; the next record is tried.
        if (found)
            return found;
    }
    return nullptr;
}
