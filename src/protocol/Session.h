// One connection to the map service: transport, the dispatch, reading and writing threads, and pending requests.
#pragma once

#include <atomic>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/Runnable.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/ListenerSupport.h"
#include "mutil/MsgPipe.h"
#include "protocol/TransportCounters.h"

class Listener;
class Request;
class TPIO;
class Thread;
class Trigger;
class VLKMessage;

// Threads: "S" opens the transport, starts "R" (reading) and then "W" (writing) and hands read answers to the
// handlers; "N" (keep-alive) runs only with a keep-alive interval, which nothing sets by default. Every thread
// ends when the session stops.
//
// Handlers (owned) are asked in turn with notification(session, kind, answer, 0, command id, 0, 0) until one
// answers non-zero: kind 0 on "R" creates the answer for the command id (setCurrentAnswer), kind 1 on "S" takes
// a read answer, kind 2 tells that the session stops. Listeners get (kind, 0, 0, value, received, sent): 0 the
// connection attempt ended or the session ended (1 connected, else 0); 1 a message is being written (1, then 0);
// 2 an answer is being read (1, then 0); 3 the pending list changed (the pending count).
//
// Statuses of completed requests: 0 success, the service's codes, -1 connection failed, -2 session broken,
// -11 stopped.
class Session : public Object, public Runnable, public ListenerSupport {
public:
    static constexpr int STATE_OK = 0;
    static constexpr int STATE_FAILED = -1;
    static constexpr int STATE_BROKEN = -2;
    static constexpr int STATE_STOPPED = -11;
    // A completion status after which a request stays pending: the service has more answers for it.
    static constexpr int STATUS_KEEP = -100;

    static constexpr int MODE_COMPRESSED = 0;
    static constexpr int MODE_TUNNEL = 2;
    static constexpr int MODE_PLAIN = 4;
    // The port whose sessions use the HTTP tunnel.
    static constexpr int TUNNEL_PORT = 80;

    // Events of the dispatch thread and entries of the writing thread.
    static constexpr int EVENT_WAKE = 0;
    static constexpr int EVENT_ANSWER = 1;
    static constexpr int EVENT_STOP = 67;
    static constexpr int OUT_MESSAGE = 1;
    static constexpr int OUT_FLUSH = 2;
    static constexpr int OUT_STOP = 3;
    // Messages wait at most this long for a flush.
    static constexpr int FLUSH_DELAY = 50;
    // How long a stop waits for the connection attempt to end and for each of the session's threads; a thread
    // still running then is logged and left, and the session kept for it (see dispose).
    static constexpr int STOP_WAIT_MS = 10000;

    // A new session (state 0) to host:port; port 80 chooses the tunnel. trigger (may be null) ticks the tunnel.
    Session(const String& host, int port, bool tunnelFlag, Trigger* trigger);
    // Stops, deletes the handlers and hands a transport that is still busy to the thread reaper.
    ~Session() override;

    static Session* create(const String& host, int port, bool tunnelFlag, Trigger* trigger);
    // How an owner ends a session: stopped and deleted, or, when one of its threads did not end and was left
    // running, stopped and kept (logged) for that thread, which still runs the session's code.
    static void dispose(Session* session);
    // Whether a stop left one of the session's threads running.
    bool hasLeftThreads() const { return threadsLeft.load(); }

    bool instanceof(int classId) const override;

    // Stops and deletes an earlier dispatch thread, then starts "S"; when the system makes no thread, the
    // connection attempt fails at once (state -1).
    void start();
    // Queues message (taken over unless keepAfterWrite is set; may be null for a keep-alive) for the writing
    // thread; request (may be null) waits for its answer in the pending list, which takes over one reference. Once
    // the session failed, the request completes at once with the state and the message is dropped. A request that
    // endsWithAnswer leaves the list with its answer (see completeRequest).
    void send(VLKMessage* message, Request* request, bool urgent, bool endsWithAnswer = false);
    // The sender is done with a kept message it sent (null: nothing to do). The message is deleted now if the
    // writing thread is done with it too, else by that thread once it has written or dropped it: a service may
    // answer a request before all of it has been written.
    void releaseKept(VLKMessage* message);
    // The pending request with requestId, or null (logged): takes the answer object when not null and the
    // status; completes it when complete; unless keep it leaves the list and one reference is released. A kept
    // request comes back with a reference of the caller's, since a stop may release the list's at any time.
    // A request sent as ending with its answer leaves the list even when kept, once an answer object completes it
    // with a status other than STATUS_KEEP: it is out before anyone hears of its end, so that nothing (a stop
    // included) ends it again. storedResult, when not null, gets the request's result as it stood under the lock
    // once the answer was stored (null when not found): a stop may end the request and write its result at once.
    Request* completeRequest(int requestId, Object* answer, int status, bool complete, bool keep,
                             Object** storedResult = nullptr);
    // The request leaves the pending list without being completed (nothing when it is not pending).
    void cancelRequest(Request* request);
    // Any thread, also "S": ends the session (a usable one gets state -11; a failed one keeps its state) and
    // completes every pending request with -11.
    void stop();

    // Appends a handler (taken over), before start.
    void addHandler(Listener* handler);
    // Called by a handler asked for kind 0.
    void setCurrentAnswer(VLKMessage* answer) { currentAnswer = answer; }

    void run() override;

    int getState();
    int getPendingCount() const { return pendingCount.load(); }
    Request* getConnectRequest() const { return connectRequest; }
    const TransportCounters& getCounters() const { return counters; }
    int getReaderStatus() const { return readerStatus.load(); }
    int getWriterStatus() const { return writerStatus.load(); }

    // Settings, before start: the transport (MODE_...), the tunnel's port (80 in service; tests point it to
    // their own peer), the keep-alive interval in ms (0: no keep-alive thread), the connect type.
    int mode;
    int tunnelPort = TUNNEL_PORT;
    int keepAliveInterval = 0;
    int connectType = 0;
    String serverText;

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    void runDispatch();
    void runReader();
    void runWriter();
    void runKeepAlive();
    TPIO* createTransport();
    // Sets state to s unless it is already at or below s.
    void degrade(int s);
    void notifyPending();
    int askHandlers(int kind, VLKMessage* message, int id);
    void completeConnect(int status);
    // Stops and deletes *t (not the calling thread's).
    void stopThread(Thread*& t);
    void drainOutQueue();
    // Closes t and deletes it once it has finished (or leaves it to the thread reaper).
    void retireTransport(TPIO* t);
    void drainEvents();
    // Deletes a message that will not be written; a kept one only once its sender is done with it too.
    void dropMessage(VLKMessage* message);

    String host;
    int port;
    bool tunnelFlag;
    Trigger* trigger;
    Mutex stateLock;
    int state = STATE_OK;
    // stop has run (under stateLock).
    bool stopped = false;
    TransportCounters counters;
    std::atomic<int> pendingCount{0};
    Request* connectRequest;
    std::atomic<TPIO*> transport{nullptr};
    // Written by the handler on "R" only.
    VLKMessage* currentAnswer = nullptr;
    MsgPipe events;
    MsgPipe outQueue;
    Thread* dispatchThread = nullptr;
    Thread* readerThread = nullptr;
    Thread* writerThread = nullptr;
    Thread* keepAliveThread = nullptr;
    // Guards the thread pointers between start, stop and the threads that look themselves up.
    Mutex threadLock;
    std::atomic<bool> threadsLeft{false};
    // Guards the handover of kept messages between the writing thread and their senders (a leaf lock).
    Mutex keptLock;
    Vector pending;
    // The pending requests that leave the list with their answer (under stateLock).
    Vector answerEnds;
    Vector handlers;
    std::atomic<int> readerStatus{1};
    std::atomic<int> writerStatus{1};
    std::atomic<bool> stopping{false};
    std::atomic<bool> started{false};
};
