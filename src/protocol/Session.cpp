// The session's threads, its pending requests and how it stops.
#include "protocol/Session.h"

#include <string>

#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mutil/Listener.h"
#include "mutil/MsgPipeCommand.h"
#include "mutil/Request.h"
#include "mutil/ThreadReaper.h"
#include "mutil/UtilContext.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/TPIO.h"
#include "protocol/TPIOCompressed.h"
#include "protocol/TPIOHUE.h"
#include "protocol/VLKMessage.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int CONNECT_POLL_MS = 20;
constexpr int READER_POLL_MS = 5;
constexpr int EVENT_WAKE_PRIORITY = 1000000;
// A transport still busy after this goes to the thread reaper.
constexpr int TRANSPORT_END_MS = 3000;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

String decimal(int64_t v) { return String(std::to_string(v).c_str()); }

} // namespace

Session::Session(const String& host, int port, bool tunnelFlag, Trigger* trigger)
    : mode(port == TUNNEL_PORT ? MODE_TUNNEL : MODE_COMPRESSED), host(host), port(port), tunnelFlag(tunnelFlag),
      trigger(trigger), connectRequest(new Request()), pending(8), answerEnds(4), handlers(2) {}

Session* Session::create(const String& host, int port, bool tunnelFlag, Trigger* trigger) {
    return new Session(host, port, tunnelFlag, trigger);
}

void Session::dispose(Session* session) {
    if (!session)
        return;
    session->stop();
    if (!session->hasLeftThreads()) {
        delete session;
        return;
    }
    logError(String("Session: kept for a thread that did not end"));
}

Session::~Session() {
    stop();
    // Threads that ran the stop themselves are left; they have been asked to end.
    stopThread(dispatchThread);
    stopThread(writerThread);
    stopThread(readerThread);
    stopThread(keepAliveThread);
    // Messages of a session whose writing thread never ran (or was left running): kept ones are handed back
    // before their senders, among the handlers, let go of them.
    drainOutQueue();
    // An answer the reading thread queued after the stop had drained the events.
    drainEvents();
    for (int i = 0; i < handlers.size(); ++i)
        delete reinterpret_cast<Listener*>(handlers.elementAt(i));
    if (TPIO* t = transport.exchange(nullptr))
        retireTransport(t);
    connectRequest->release();
}

bool Session::instanceof(int classId) const {
    return classId == OID_SESSION || ListenerSupport::instanceof(classId) || Object::instanceof(classId);
}

int Session::getState() {
    stateLock.lock();
    int s = state;
    stateLock.unlock();
    return s;
}

void Session::degrade(int s) {
    stateLock.lock();
    if (state > s)
        state = s;
    stateLock.unlock();
}

void Session::addHandler(Listener* handler) {
    handlers.addElement(reinterpret_cast<Object*>(handler));
}

int Session::askHandlers(int kind, VLKMessage* message, int id) {
    for (int i = 0; i < handlers.size(); ++i) {
        Listener* h = reinterpret_cast<Listener*>(handlers.elementAt(i));
        if (h->notification(this, kind, reinterpret_cast<MWORD>(message), 0, id, 0, 0))
            return 1;
    }
    return 0;
}

void Session::completeConnect(int status) {
    if (!connectRequest->isProcessed())
        connectRequest->setProcessed(status, this);
}

void Session::start() {
    threadLock.lock();
    Thread* old = dispatchThread;
    dispatchThread = nullptr;
    threadLock.unlock();
    // A dispatch thread that does not end goes on with this session: it is left, and the session kept for it.
    if (old && !old->stopWithin(STOP_WAIT_MS))
        threadsLeft = true;
    delete old;
    // Started under the lock, so that a stop never finds a thread that is made but not yet running.
    threadLock.lock();
    dispatchThread = new Thread(this, String("S"));
    started = true;
    dispatchThread->start();
    // A thread that runs, or ran, ends the connection attempt itself; one the system did not make never will.
    bool unmade = !dispatchThread->isAlive() && !connectRequest->isProcessed();
    threadLock.unlock();
    if (!unmade)
        return;
    logError(String("Session: connection failed: no thread"));
    degrade(STATE_FAILED);
    completeConnect(getState());
}

void Session::run() {
    Thread* me = Thread::currentThread();
    threadLock.lock();
    bool dispatch = me == dispatchThread;
    bool reader = me == readerThread;
    bool writer = me == writerThread;
    threadLock.unlock();
    if (dispatch)
        runDispatch();
    else if (reader)
        runReader();
    else if (writer)
        runWriter();
    else
        runKeepAlive();
}

TPIO* Session::createTransport() {
    if (mode == MODE_TUNNEL)
        return new TPIOHUE(host, tunnelPort, tunnelFlag, &counters, trigger);
    if (mode == MODE_PLAIN)
        return new TPIO(host, port, &counters);
    return new TPIOCompressed(host, port, &counters);
}

void Session::retireTransport(TPIO* t) {
    t->close();
    // Counted in steps rather than read from the clock, which a test may hold still.
    for (int waited = 0; !t->isFinished() && waited < TRANSPORT_END_MS; waited += READER_POLL_MS)
        Thread::sleep(READER_POLL_MS);
    UtilContext* util = UtilContext::getInstance();
    if (t->isFinished() || !util)
        delete t;
    else
        util->reaper.add(t);
}

void Session::runDispatch() {
    TPIO* t = createTransport();
    transport = t;
    t->open();
    while (t->getState() > 0 && !stopping.load())
        Thread::sleep(CONNECT_POLL_MS);
    bool connected = !stopping.load() && t->getState() == 0;
    if (!connected) {
        logError(String("Session: connection failed: status: ") + decimal(t->getState()) + String(" ext: ") +
                 decimal(t->getExtError()));
        transport = nullptr;
        retireTransport(t);
        degrade(STATE_FAILED);
        completeConnect(getState());
        if (stopping.load())
            return;
    }
    notifyListeners(0, 0, 0, connected ? 1 : 0, 0, 0);
    if (getState() != 0) {
        logError(String("Session: failed ") + decimal(getState()));
        completeConnect(getState());
        stop();
        return;
    }
    threadLock.lock();
    if (keepAliveInterval > 0)
        keepAliveThread = new Thread(this, String("N"));
    readerStatus = 1;
    readerThread = new Thread(this, String("R"));
    if (keepAliveThread)
        keepAliveThread->start();
    readerThread->start();
    // A reader that runs needs this lock before it can end; one the system did not make never ends the wait below.
    const bool noReader = !readerThread->isAlive();
    if (noReader)
        readerStatus = -1;
    threadLock.unlock();
    if (noReader)
        logError(String("Session: connection failed: no reader thread"));
    while (readerStatus.load() > 0)
        Thread::sleep(READER_POLL_MS);
    if (readerStatus.load() < 0)
        degrade(STATE_BROKEN);
    completeConnect(getState());
    if (getState() != 0) {
        logError(String("Session: (reader) failed ") + decimal(readerStatus.load()) + String(" ") +
                 decimal(getState()));
        stop();
        return;
    }
    writerStatus = 0;
    // A stop that came with the connection finds no writer to wait for; none is made after it.
    threadLock.lock();
    bool noWriter = false;
    if (!stopping.load()) {
        writerThread = new Thread(this, String("W"));
        writerThread->start();
        // A writer that runs needs this lock before it can end; one the system did not make would leave every
        // request unsent, waiting for its answer without end.
        noWriter = !writerThread->isAlive();
    }
    threadLock.unlock();
    if (noWriter) {
        logError(String("Session: connection failed: no writer thread"));
        writerStatus = -2;
        degrade(STATE_BROKEN);
        events.push(EVENT_STOP, 0, 0, 0);
    }
    for (;;) {
        MsgPipeCommand* entry = events.pop();
        if (!entry)
            break;
        int kind = entry->cmd;
        VLKMessage* answer = reinterpret_cast<VLKMessage*>(entry->arg1);
        delete entry;
        if (readerStatus.load() == 0 && writerStatus.load() == 0 && kind != EVENT_STOP) {
            if (kind != EVENT_ANSWER)
                continue;
            if (askHandlers(1, answer, answer->id))
                continue;
            logError(String("Session: unknown piped command received: ") + decimal(answer->id));
            delete answer;
            degrade(STATE_BROKEN);
            break;
        }
        if (kind == EVENT_ANSWER)
            delete answer;
        logError(String("Session: Ex(3): reader= ") + decimal(readerStatus.load()) + String(", writer= ") +
                 decimal(writerStatus.load()));
        degrade(STATE_BROKEN);
        break;
    }
    stop();
    notifyListeners(0, 0, 0, 0, static_cast<MWORD>(counters.getReceived()), static_cast<MWORD>(counters.getSent()));
}

void Session::runReader() {
    TPIO* t = transport.load();
    Thread* me = Thread::currentThread();
    Exception* err = nullptr;
    readerStatus = 0;
    while (!me->isStopRequested()) {
        t->beginRead(err);
        int id = t->readShort(err);
        if (err)
            break;
        VLKMessage* answer = nullptr;
        if (id != 2) {
            notifyListeners(2, 0, 0, 1, 0, 0);
            currentAnswer = nullptr;
            if (!askHandlers(0, nullptr, id) || !currentAnswer) {
                logError(String("Reader: Error reading command id= ") + decimal(id) + String(" unknown (no protocol)"));
                readerStatus = -1;
                degrade(STATE_BROKEN);
                events.push(EVENT_WAKE, EVENT_WAKE_PRIORITY, 0, 0);
                return;
            }
            answer = currentAnswer;
            currentAnswer = nullptr;
            answer->read(t, err);
            notifyListeners(2, 0, 0, 0, 0, 0);
        }
        t->endRead(err);
        if (err) {
            delete answer;
            break;
        }
        // A session stopped meanwhile takes no more answers.
        if (answer && events.push(EVENT_ANSWER, 1, reinterpret_cast<MWORD>(answer), 0) < 0)
            delete answer;
    }
    if (!err)
        return;
    // Logged first, so that whoever sees the broken state finds its reason in the log.
    logError(String("Reader: unhandled exception: ") + err->getMessage());
    delete err;
    degrade(STATE_BROKEN);
    readerStatus = -2;
    events.push(EVENT_STOP, 0, 0, 0);
}

void Session::runWriter() {
    TPIO* t = transport.load();
    Thread* me = Thread::currentThread();
    Exception* err = nullptr;
    int64_t firstUnflushed = 0;
    bool unflushed = false;
    while (!me->isStopRequested()) {
        MsgPipeCommand* entry = outQueue.pop();
        if (!entry)
            break;
        int kind = entry->cmd;
        VLKMessage* message = reinterpret_cast<VLKMessage*>(entry->arg1);
        delete entry;
        if (kind == OUT_STOP) {
            writerStatus = 1;
            me->requestStop();
            break;
        }
        // A kept message belongs to its sender, who may delete it as soon as the service has answered it.
        bool keep = message && message->keepAfterWrite;
        t->beginWrite(err);
        if (!message) {
            t->writeShort(2, err);
        } else {
            notifyListeners(1, 0, 0, 1, 0, 0);
            message->write(t, err);
        }
        t->endWrite(err);
        if (message) {
            if (keep)
                releaseKept(message);
            else
                delete message;
            notifyListeners(1, 0, 0, 0, 0, 0);
        }
        if (!err) {
            bool flushNow = kind == OUT_FLUSH;
            if (!unflushed) {
                unflushed = true;
                firstUnflushed = System::currentTimeMillis();
            }
            if (!flushNow && System::currentTimeMillis() - firstUnflushed >= FLUSH_DELAY)
                flushNow = true;
            if (!flushNow) {
                if (outQueue.size() == 0)
                    Thread::sleep(1);
                MsgPipeCommand* next = outQueue.lockAndPeek();
                flushNow = !next || next->cmd == OUT_STOP;
                outQueue.unlock();
            }
            if (flushNow) {
                t->flush(err);
                unflushed = false;
            }
        }
        if (err) {
            writerStatus = -2;
            degrade(STATE_BROKEN);
            me->requestStop();
            events.push(EVENT_STOP, 0, 0, 0);
            logError(String("Writer: unhandled exception: ") + err->getMessage());
            delete err;
            return;
        }
    }
    // Messages still queued will not be written.
    drainOutQueue();
    outQueue.close();
}

void Session::runKeepAlive() {
    Thread* me = Thread::currentThread();
    while (!me->isStopRequested() && getState() == 0) {
        // Slept in slices so a stop is seen soon.
        for (int slept = 0; slept < keepAliveInterval && !me->isStopRequested(); slept += CONNECT_POLL_MS)
            Thread::sleep(CONNECT_POLL_MS);
        if (!me->isStopRequested())
            send(nullptr, nullptr, true);
    }
}

void Session::notifyPending() {
    pendingCount = pending.size();
    TPIO* t = transport.load();
    notifyListeners(3, 0, 0, pendingCount.load(), t ? static_cast<MWORD>(counters.getReceived()) : 0,
                    t ? static_cast<MWORD>(counters.getSent()) : 0);
}

void Session::send(VLKMessage* message, Request* request, bool urgent, bool endsWithAnswer) {
    stateLock.lock();
    if (state < 0) {
        int s = state;
        stateLock.unlock();
        // The reference meant for the pending list goes with the completion.
        if (request) {
            request->setProcessed(s, this);
            request->release();
        }
        dropMessage(message);
        return;
    }
    if (request) {
        pending.addElement(request);
        if (endsWithAnswer)
            answerEnds.addElement(request);
    }
    notifyPending();
    stateLock.unlock();
    if (outQueue.push(urgent ? OUT_FLUSH : OUT_MESSAGE, 1, reinterpret_cast<MWORD>(message), 0) < 0)
        dropMessage(message);
}

Request* Session::completeRequest(int requestId, Object* answer, int status, bool complete, bool keep,
                                  Object** storedResult) {
    stateLock.lock();
    Request* found = nullptr;
    bool leaves = false;
    Object* result = nullptr;
    for (int i = 0; i < pending.size(); ++i) {
        Request* r = static_cast<Request*>(pending.elementAt(i));
        if (r->getId() == requestId) {
            found = r;
            leaves = !keep || (complete && answer && status != STATUS_KEEP && answerEnds.contains(r));
            if (keep)
                r->addRef();
            if (leaves) {
                pending.removeElementAt(i, false);
                answerEnds.removeElement(r, false);
            }
            // Stored under the lock, so that a stop that takes the request out afterwards completes it after this.
            if (answer)
                r->result = answer;
            r->status = status;
            result = r->result;
            break;
        }
    }
    stateLock.unlock();
    if (storedResult)
        *storedResult = result;
    if (found) {
        // Status and result were stored above: a request that has left may be its caller's by now, with its result.
        if (complete)
            found->notifyProcessed(status, result);
        if (leaves)
            found->release();
    } else {
        logError(String("Session: error: corresp req not found. reqId= ") + decimal(requestId) +
                 String(". This is often caused by deprecated Vorlink Service commands"));
    }
    stateLock.lock();
    notifyPending();
    stateLock.unlock();
    return found;
}

void Session::cancelRequest(Request* request) {
    // A request no longer pending (answered and taken out, or ended by a stop) is left as it is: several owners
    // may each take an answered call out.
    stateLock.lock();
    const bool found = pending.removeElement(request, false);
    if (found) {
        answerEnds.removeElement(request, false);
        request->status = 0;
    }
    notifyPending();
    stateLock.unlock();
    if (found)
        request->release();
}

void Session::stopThread(Thread*& t) {
    threadLock.lock();
    Thread* old = t;
    // The calling thread is only asked to stop; the destructor deletes it once it has ended.
    bool self = old && old == Thread::currentThread();
    if (!self)
        t = nullptr;
    threadLock.unlock();
    if (!old)
        return;
    if (self) {
        old->requestStop();
        return;
    }
    if (!old->stopWithin(STOP_WAIT_MS))
        threadsLeft = true;
    delete old;
}

void Session::drainOutQueue() {
    while (outQueue.size() > 0) {
        MsgPipeCommand* entry = outQueue.pop();
        if (!entry)
            break;
        dropMessage(reinterpret_cast<VLKMessage*>(entry->arg1));
        delete entry;
    }
}

void Session::dropMessage(VLKMessage* message) {
    if (!message)
        return;
    if (message->keepAfterWrite)
        releaseKept(message);
    else
        delete message;
}

void Session::releaseKept(VLKMessage* message) {
    if (!message)
        return;
    keptLock.lock();
    bool last = message->keptReleased;
    message->keptReleased = true;
    keptLock.unlock();
    if (last)
        delete message;
}

void Session::drainEvents() {
    while (events.size() > 0) {
        MsgPipeCommand* entry = events.pop();
        if (!entry)
            break;
        if (entry->cmd == EVENT_ANSWER)
            delete reinterpret_cast<VLKMessage*>(entry->arg1);
        delete entry;
    }
}

void Session::stop() {
    stopping = true;
    // A session never started has no thread to end its connection attempt.
    if (!started.load())
        completeConnect(STATE_STOPPED);
    threadLock.lock();
    bool onDispatch = Thread::currentThread() == dispatchThread && dispatchThread;
    threadLock.unlock();
    if (!onDispatch && !connectRequest->waitProcessed(STOP_WAIT_MS))
        logError(String("Session::stop(): the connection attempt did not end; the session stops without it"));
    stateLock.lock();
    if (stopped) {
        stateLock.unlock();
        return;
    }
    stopped = true;
    // A failure stays visible: only a usable session becomes "stopped".
    if (state == STATE_OK)
        state = STATE_STOPPED;
    stateLock.unlock();
    threadLock.lock();
    if (dispatchThread)
        dispatchThread->requestStop();
    if (readerThread)
        readerThread->requestStop();
    if (writerThread)
        writerThread->requestStop();
    threadLock.unlock();
    events.push(EVENT_STOP, 0, 0, 0);
    if (outQueue.getWaiting() >= 0)
        outQueue.push(OUT_STOP, 0, 0, 0);
    if (TPIO* t = transport.load())
        t->close();
    stopThread(writerThread);
    stopThread(readerThread);
    stopThread(keepAliveThread);
    drainOutQueue();
    askHandlers(2, nullptr, 0);
    // The waiting requests leave the list under the lock and end outside it: their listeners may take locks
    // (the widget tree's) whose holders send or cancel through this session.
    stateLock.lock();
    Vector ending(pending.size() > 0 ? pending.size() : 1);
    for (int i = 0; i < pending.size(); ++i)
        ending.addElement(pending.elementAt(i));
    pending.removeAllElements(false);
    answerEnds.removeAllElements(false);
    stateLock.unlock();
    for (int i = 0; i < ending.size(); ++i) {
        Request* r = static_cast<Request*>(ending.elementAt(i));
        r->setProcessed(STATE_STOPPED, this);
        r->release();
    }
    stateLock.lock();
    notifyPending();
    stateLock.unlock();
    stopThread(dispatchThread);
    // The dispatch thread stopping its own session goes back to its loop, which must find the stop entry; what
    // it leaves the destructor drains.
    if (!onDispatch)
        drainEvents();
}
