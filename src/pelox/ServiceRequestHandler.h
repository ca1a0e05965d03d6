// The base of every map-service call component: owns the protocol request of one call, checks the answer's
// envelope and hands the inner "response" record to its subclass; builds request descriptors from field tables.
#pragma once

#include <condition_variable>
#include <thread>

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mutil/Listener.h"

class MGeneric;
class MGenericDescriptor;
class Request;
class Session;
class SessionHolder;
class VLKNamedRecord;
class Vector;

// Threads: send and cancel run on the caller's thread, notification on the session's dispatch thread. lock guards
// pending only: it is never held while a request or the session is called, since the session completes requests
// under its own lock and the callers' requests notify listeners that take the widget tree's lock.
//
// A cancel (and so the deletion of a component) on another thread waits while an answer uses the handler: from
// the notification's start to answerHandled, or to the end of answer or onError; at most ANSWER_WAIT_MS on
// plat::tickMillis. Completing the caller's request comes after answerHandled, since the caller's listeners may wait
// for locks that the cancelling thread holds. An answer that has not ended by then may still use the handler: its
// owner keeps it (dispose) rather than delete it.
//
// Statuses: 1 a usable answer, the request's negative status (or -1) for an unusable answer or a completion
// without answer, -11 a call the session dropped; cancel completes the protocol request with 0.
class ServiceRequestHandler : public Listener {
public:
    static constexpr int STATUS_ANSWERED = 1;
    static constexpr int STATUS_FAILED = -1;
    static constexpr int STATUS_DROPPED = -11;
    static constexpr int STATUS_CANCELLED = -666;
    // A request status after which the request is not cancelled in the session.
    static constexpr int STATUS_KEEP = -100;
    // The longest a cancel or a deletion waits for an answer on another thread.
    static constexpr int ANSWER_WAIT_MS = 5000;

    // One entry of a field table: name, type code, the name of a value descriptor for nested records (or null),
    // a ready nested descriptor (or null; taken over by the descriptor built).
    struct FieldEntry {
        const MCHAR* name;
        int type;
        const MCHAR* valueDescriptor;
        MGenericDescriptor* ready;
    };

    explicit ServiceRequestHandler(SessionHolder* sessionHolder);
    // A call still pending is left: the handler no longer listens and drops its reference. An owner that may delete
    // the handler while an answer runs on another thread goes through dispose.
    ~ServiceRequestHandler() override;

    bool instanceof(int classId) const override;
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // The session dropped the call (the protocol request stays pending until cancel).
    virtual void onCancelled(ListenerSupport* source, Session* session);
    // The answer was unusable, or the call ended without one.
    virtual void onError();
    // Called by cancel.
    virtual void onDone();
    // The inner response record of a usable answer. It lives in the answer record, which the handler keeps until
    // the next answer or its end; a subclass that keeps the response longer takes the answer with takeAnswer.
    virtual void answer(MGeneric* response) = 0;

    // A new protocol request, kept as pending (the creation reference) with the handler as its listener; a call
    // still pending before is withdrawn as by cancel (without onDone).
    Request* newRequest();
    // Ends the pending call (completed with 0 when still open, out of the session), then onDone. An answer using
    // the handler on another thread ends first; one on this thread (cancel from inside it) goes on without it.
    // Answers false when that answer did not end within ANSWER_WAIT_MS: it may still use the handler.
    bool cancel();
    // Cancels handler and deletes it; one whose answer did not end in time is logged and left to that answer (it
    // no longer listens to anything). Nothing for null.
    static void dispose(ServiceRequestHandler* handler);
    int getStatus();

    static MGenericDescriptor* buildDescriptor(const FieldEntry* table, int count);
    // "Coordinate", "LatLongCoordinate", "ArrayOfPointPoint", "Coordinates", "LayerID", "Address", "KeyValuePair";
    // null (logged) for any other name.
    static MGenericDescriptor* buildValueDescriptor(const String& name);
    // { "Properties": array of "KeyValuePair" } and { "KeyValuePair": array of records without element
    // descriptor }.
    static MGenericDescriptor* buildPropertiesDescriptor();
    static MGenericDescriptor* buildKeyValuePairDescriptor();
    // An outer record on descriptor (a "LatLongCoordinate" descriptor) holding the "Coordinate" record of the
    // position in minutes of arc (degrees x 60).
    static MGeneric* makeLatLongCoordinate(MGenericDescriptor* descriptor, double longitude, double latitude);
    // One record on descriptor (a "KeyValuePair" descriptor, shared) per (key, value) pair of pairs, in order.
    static Vector* makePairs(MGenericDescriptor* descriptor, const MCHAR* const* pairs, int count);
    // The first field of type whose name equals one of names ignoring case; -1 when none.
    static int findField(const MGeneric* record, int type, const MCHAR* const* names, int count);
    static MGeneric* getRecordByNames(const MGeneric* record, int type, const MCHAR* const* names, int count);
    static MGeneric* findInRecords(const Vector* records, int type, const MCHAR* const* names, int count);
    // The index of a usable answer's response record: the service was found, the record has more than 6 fields and
    // field 6 is a record named "response" (any case) that holds a record; -1 otherwise.
    static int responseIndex(const VLKNamedRecord* answer);

protected:
    // The answer record of the last usable answer (holding the response), now the caller's; null when none.
    MGeneric* takeAnswer();
    // Completes and releases request (one reference) with status; nothing for null.
    static void finish(Request* request, int status, Object* result);
    // Called by an answer (or onError) on its thread once it no longer uses the handler: a cancel waiting on
    // another thread goes on, and the handler may be gone when this returns. Nothing on any other thread.
    void answerHandled();
    // The session of the holder, read without its lock: an answer comes on the dispatch thread of the session it
    // was pending in, which lives while that thread runs, and the protocol lock must not be taken there (a close
    // holding it waits for that thread).
    Session* currentSession();

    Mutex lock;
    Request* pending = nullptr;
    int status = 0;
    // The answer record of the last usable answer, owned.
    MGeneric* lastAnswer = nullptr;
    SessionHolder* sessionHolder;

private:
    // Stops listening to r (null: nothing), takes it out of the session, frees an answer record left on it,
    // completes it with 0 when still open and drops the handler's reference.
    void withdraw(Request* r);
    // Under lock: waits at most ANSWER_WAIT_MS until no other thread's answer uses the handler; one of this thread
    // is let go. False when the other thread's answer still uses it.
    bool awaitAnswer();
    // Under lock: the answer of this thread no longer uses the handler.
    void releaseAnswer();

    // The thread whose answer uses the handler (none: no answer), and the notification's flag that tells it the
    // handler is no longer its to touch.
    std::thread::id answeringThread;
    bool* answerReleased = nullptr;
    std::condition_variable_any answerEnded;
};
