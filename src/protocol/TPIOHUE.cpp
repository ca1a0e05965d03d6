// The HTTP tunnel: numbered send and receive rings, the scheduling thread and two request threads.
#include "protocol/TPIOHUE.h"

#include <cstring>
#include <string>

#include "mbase/BufferedInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/OutputStream.h"
#include "mbase/System.h"
#include "mbase/Thread.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mutil/MsgPipeCommand.h"
#include "mutil/Reapable.h"
#include "mutil/ThreadReaper.h"
#include "mutil/Trigger.h"
#include "mutil/UtilContext.h"
#include "platform/os/SecureRandom.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/ProtocolTables.h"
#include "protocol/TransportCounters.h"

namespace {

// Carries a two-way byte stream over short HTTP requests. Written bytes go from flush into the
// send ring and leave through request; answers go through readResponse and store into the receive
// ring, which refillWindow empties for the reader. The scheduling thread takes its orders from one
// command pipe and hands send kinds to a connection whose busy value is 0, and that connection
// reports back with CMD_FINISHED. Ring counters, session key and request pointers are shared under
// one lock, which is released before waits and network calls. close only marks, aborts and wakes;
// the scheduling thread then stops the connections and makes the closing request.
constexpr int LOG_ERROR = 4;
constexpr int BODY_CHUNK = 1024;
// Longest wait for bytes that must come before the ones in hand; they arrive through the other
// connection, which notifies receiveData.
constexpr int STORE_RETRY_MS = 500;
// Bound of one wait before the closed flag is looked at again.
constexpr int WAIT_SLICE_MS = 200;
constexpr int CONNECTION_JOIN_MS = 2000;
// The closing request is made after the close, when nothing is left to abort it, and its answer is dropped: a
// service that never answers it gets this long to connect and to answer.
constexpr int CLOSING_REQUEST_MS = 2000;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

String decimal(int64_t v) { return String(std::to_string(v).c_str()); }

// Reads exactly n bytes; an early end is an IOException.
void readExact(InputStream* in, unsigned char* buffer, int n, Exception*& err) {
    // An error already set on entry skips the loop, so callers can chain several reads and test
    // err once after the last.
    int got = 0;
    while (got < n && !err) {
        int k = in->read(buffer, got, n - got, err);
        if (err)
            return;
        // read may deliver fewer bytes than asked, so only a count of zero or less is taken as the
        // end.
        if (k <= 0) {
            err = new IOException("EOF");
            return;
        }
        got += k;
    }
}

int readInt32(InputStream* in, Exception*& err) {
    unsigned char b[4] = {0, 0, 0, 0};
    readExact(in, b, 4, err);
    // Big-endian and signed: 00 00 01 02 gives 258, FF FF FF FF gives -1. readResponse relies on
    // the sign to recognise absent values. After a failed read the result means nothing and err
    // must be tested.
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

} // namespace

// One request thread of the tunnel: performs the request kinds "MT" gives it.
class TPIOHUE::Connection : public Runnable, public Reapable {
public:
    // Only creates the thread; startConnections starts it, once the connection is in the array and
    // can be counted.
    Connection(TPIOHUE* owner, int number) : owner(owner), number(number) {
        thread = new Thread(this, String("T") + decimal(number));
    }
    // The thread object goes with the connection, so a connection may be deleted only after its
    // thread has ended.
    ~Connection() override { delete thread; }

    bool isFinished() override { return !thread->isAlive(); }
    void run() override { owner->connectionLoop(this); }

    TPIOHUE* owner;
    int number;
    Thread* thread;
    MsgPipe commands;
    // 0 idle, 1 given a command, 2 preparing, 3 answer opened, 12 done.
    std::atomic<int> busy{0};
    // Set before the current request is aborted, so that request can tell a deliberate stop from a
    // network failure.
    std::atomic<bool> stopped{false};
    // The request under way, under the owner's lock.
    HttpURLConnection* current = nullptr;
};

TPIOHUE::TPIOHUE(const String& host, int port, bool tunnelFlag, TransportCounters* counters, Trigger* trigger)
    : TPIO(host, port, counters), trigger(trigger), tunnelFlag(tunnelFlag), collected(new ByteArrayOutputStream()),
      sessionKey("VLKT00"), receiveRing(static_cast<unsigned char*>(mbaseMalloc(RECEIVE_RING_SIZE))) {
    // Written bytes gather here until flush copies them into the send ring.
    out = collected;
}

TPIOHUE::~TPIOHUE() {
    // Set before close, because close leads "MT" to make the closing request, which ignores the
    // closed flag. Only shuttingDown keeps the destructor from waiting for that answer.
    lock.lock();
    shuttingDown = true;
    if (mainRequest)
        mainRequest->abort();
    lock.unlock();
    close();
    if (mainThread) {
        // "MT" must be gone before stopConnections runs here, since both would otherwise take
        // connections out of the same array.
        mainThread->stopWithin(Thread::LAST_WAIT_MS);
        delete mainThread;
        mainThread = nullptr;
    }
    // "MT" stopped the connections on its way out; ones it never started are deleted here.
    stopConnections();
    mbaseFree(receiveRing);
}

bool TPIOHUE::instanceof(int classId) const {
    return classId == OID_TPIOHUE || TPIO::instanceof(classId);
}

bool TPIOHUE::isFinished() {
    // The two locks are taken one after the other, never nested. liveConnections belongs to
    // subsLock, mainThread to lock.
    subsLock.lock();
    bool none = liveConnections == 0;
    subsLock.unlock();
    lock.lock();
    bool mainEnded = !mainThread || !mainThread->isAlive();
    lock.unlock();
    return none && mainEnded;
}

String TPIOHUE::getSessionKey() {
    lock.lock();
    String key = sessionKey;
    lock.unlock();
    return key;
}

int64_t TPIOHUE::getSessionNumber() {
    lock.lock();
    int64_t n = sessionNumber;
    lock.unlock();
    return n;
}

String TPIOHUE::encodeText(const unsigned char* bytes, int length) {
    std::string text;
    text.reserve(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        unsigned b = bytes[i];
        // A byte below the limit becomes one table entry; a higher one becomes two, picked by its
        // upper and lower four bits. If 0xE7 is at or above the limit, it gives TUNNEL_HIGH[14]
        // and then TUNNEL_LOW[7].
        if (b < static_cast<unsigned>(protocoltables::TUNNEL_SINGLE_LIMIT)) {
            text += protocoltables::TUNNEL_SINGLE[b];
        } else {
            text += protocoltables::TUNNEL_HIGH[b >> 4];
            text += protocoltables::TUNNEL_LOW[b & 15];
        }
    }
    return String(text.c_str());
}

bool TPIOHUE::isValidKey(const String& key) {
    if (key.length() != KEY_LENGTH)
        return false;
    for (int i = 0; i < KEY_LENGTH; ++i) {
        MCHAR c = key.charAt(i);
        // Tested by ASCII range, so letters of other scripts are refused, as are '/', '?' and '&',
        // which would change the structure of the URL.
        bool alnum = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alnum)
            return false;
    }
    return true;
}

void TPIOHUE::open() {
    lock.lock();
    // Only the first open has an effect; a tunnel that is connecting, connected or closed is left
    // as it is.
    if (state != STATE_READY) {
        lock.unlock();
        return;
    }
    // The number names this session to the service: it comes from the secure source, as a positive decimal.
    uint64_t random = 0;
    if (!plat::secureRandom(&random, sizeof random)) {
        // Unlocked first, because closeTunnel leads to close, which takes the same lock.
        lock.unlock();
        closeTunnel("cannot initialze TPIOHUE: no session number");
        return;
    }
    // The shift clears the top bit, so the signed value cannot be negative; the largest result is
    // 2^63 - 1.
    sessionNumber = static_cast<int64_t>(random >> 1);
    sessionKey = String("VLKT00");
    state = STATE_CONNECTING;
    mainThread = new Thread(this, String("MT"));
    commands.push(CMD_OPEN, 1, 0, 0);
    // Started under the lock, which "MT" needs before it can end: a thread that is not alive here was never made,
    // and nothing else would end the opening.
    mainThread->start();
    const bool unmade = !mainThread->isAlive();
    lock.unlock();
    if (unmade)
        closeTunnel("cannot initialze TPIOHUE: no thread");
}

void TPIOHUE::closeTunnel(const char* logText) {
    if (logText)
        logError(String(logText));
    close();
}

void TPIOHUE::close() {
    lock.lock();
    // The exchange lets one caller through, so close may be called from the reader, a connection,
    // "MT" and the destructor in whatever order.
    if (closed.exchange(true)) {
        lock.unlock();
        return;
    }
    // Cleared under the lock that refillWindow holds while counting, so nothing is added to the
    // counters after this point.
    counters = nullptr;
    state = STATE_CLOSED;
    for (Connection* c : connections) {
        if (c && c->current)
            c->current->abort();
    }
    // The opening request too: a service that holds it would keep "MT" from ever ending.
    if (mainRequest)
        mainRequest->abort();
    bool mainRuns = mainThread != nullptr;
    lock.unlock();
    if (trigger)
        trigger->registerClient(this, false);
    // Only queued, never joined here: close may itself be running on "MT" or on a connection
    // thread, which could not wait for its own end.
    if (mainRuns)
        commands.push(CMD_STOP, 10, 0, 0);
    // The flag was set under the lock, and waiters test it under that lock before they reset their
    // monitor, so this wake-up comes after such a reset and is not lost.
    sendSpace.notifyAll();
    receiveData.notifyAll();
    receiveSpace.notifyAll();
}

void TPIOHUE::waitOn(Monitor& monitor, int ms) {
    monitor.wait(ms);
}

void TPIOHUE::onTrigger() {
    // The work is left to "MT", so the trigger's thread does not wait for requests or for
    // connections to stop.
    commands.push(CMD_TICK, 1, 0, 0);
}

void TPIOHUE::flush(Exception*& err) {
    drainOutput(err);
    if (err)
        return;
    int total = collected->size();
    const unsigned char* bytes = collected->getBuffer();
    int done = 0;
    // Copies as much as fits per round. With 5000 bytes and an empty ring, 2048 go in first and
    // the rest follows as acknowledgements free space.
    while (done < total) {
        lock.lock();
        if (closed.load()) {
            lock.unlock();
            err = new IOException("Connection closed.");
            return;
        }
        int space = SEND_RING_SIZE - sendCount;
        if (space == 0) {
            // Reset while the lock is held, so an acknowledgement that arrives after the unlock
            // still ends the wait below.
            sendSpace.reset();
            lock.unlock();
            // Space appears only when the service acknowledges, so a full ring has to ask for a
            // request before it waits.
            commands.push(CMD_SEND_NOW, 1, 0, 0);
            waitOn(sendSpace, WAIT_SLICE_MS);
            continue;
        }
        int n = total - done < space ? total - done : space;
        for (int i = 0; i < n; ++i)
            sendRing[(sendRead + sendCount + i) % SEND_RING_SIZE] = bytes[done + i];
        sendCount += n;
        done += n;
        lock.unlock();
    }
    // Reached only when all bytes are in the ring; a flush that fails because of a close leaves
    // them collected.
    collected->reset();
    commands.push(CMD_SEND, 1, 0, 0);
}

bool TPIOHUE::refillWindow(Exception*& err) {
    for (;;) {
        lock.lock();
        // Tested before the ring, so bytes still held when the tunnel closes are not delivered.
        if (closed.load()) {
            lock.unlock();
            err = new IOException("Connection closed.");
            return false;
        }
        if (receiveCount > 0) {
            int n = receiveCount < BUFFER_SIZE ? receiveCount : BUFFER_SIZE;
            for (int i = 0; i < n; ++i)
                inBuffer[i] = receiveRing[(receiveRead + i) % RECEIVE_RING_SIZE];
            receiveRead = (receiveRead + n) % RECEIVE_RING_SIZE;
            receiveCount -= n;
            // consumed and receiveCount change together under the lock, so their sum, the end of
            // the bytes held, stays the same when the reader takes some.
            consumed += n;
            if (TransportCounters* c = counters.load())
                c->addReceived(n);
            lock.unlock();
            readCursor = inBuffer;
            readEnd = inBuffer + n;
            receiveSpace.notifyAll();
            return true;
        }
        // Reset in the same locked section that found the ring empty; a store after the unlock
        // notifies again and the wait returns.
        receiveData.reset();
        lock.unlock();
        waitOn(receiveData, WAIT_SLICE_MS);
    }
}

int TPIOHUE::store(int64_t offset, const unsigned char* bytes, int len) {
    lock.lock();
    // Stream offset of the first byte not yet held. With consumed 1000 and receiveCount 200 it is
    // 1200.
    int64_t heldEnd = consumed + receiveCount;
    // A gap is never stored: the ring holds one unbroken run, and the caller has to offer these
    // bytes again later.
    if (offset > heldEnd) {
        lock.unlock();
        return 0;
    }
    // Drops what is already held. With heldEnd 1200, offset 1100 and len 300, skip is 100 and up
    // to 200 bytes are new. A complete repeat at offset 900 with len 100 stores nothing, yet
    // answers 100 so that the caller moves on.
    int skip = static_cast<int>(heldEnd - offset < len ? heldEnd - offset : len);
    int space = RECEIVE_RING_SIZE - receiveCount;
    int n = len - skip < space ? len - skip : space;
    for (int i = 0; i < n; ++i)
        receiveRing[(receiveRead + receiveCount + i) % RECEIVE_RING_SIZE] = bytes[skip + i];
    receiveCount += n;
    if (receiveCount == RECEIVE_RING_SIZE)
        receiveSpace.reset();
    lock.unlock();
    if (n > 0)
        receiveData.notifyAll();
    return skip + n;
}

void TPIOHUE::acknowledge(int ack) {
    lock.lock();
    // Accepts only an advance within what the ring holds. With sentAcked 100 and sendCount 50, an
    // ack of 120 frees 20 bytes; 100 (old) or 151 (beyond the end) changes nothing. Late answers
    // can therefore arrive in either order.
    if (ack > sentAcked && ack <= sentAcked + sendCount) {
        int n = static_cast<int>(ack - sentAcked);
        sendRead = (sendRead + n) % SEND_RING_SIZE;
        sendCount -= n;
        sentAcked = ack;
    }
    lock.unlock();
    sendSpace.notifyAll();
}

InputStream* TPIOHUE::request(Connection* connection, int kind, HttpURLConnection*& http, Exception*& err) {
    // http is handed out even when the result is null, so callers must always pass it to
    // finishRequest, which accepts null.
    http = nullptr;
    lock.lock();
    String text;
    bool carriesData = false;
    // The opening (0) and closing (99) requests carry no data. Others carry the whole ring from
    // sentAcked on, including bytes an earlier request took but the service has not acknowledged.
    if (kind >= 1 && kind < 99 && sendCount > 0) {
        // Marks how far requests have carried the stream; connectionLoop and hasUncoveredData
        // measure new bytes against it.
        checkpointOffset = sentAcked + sendCount;
        checkpointTime = System::currentTimeMillis();
        unsigned char bytes[SEND_RING_SIZE];
        for (int i = 0; i < sendCount; ++i)
            bytes[i] = sendRing[(sendRead + i) % SEND_RING_SIZE];
        text = encodeText(bytes, sendCount);
        carriesData = true;
    }
    String address("http://");
    address.append(host);
    if (port != 80)
        address.append(":").append(port);
    address.append("/").append(sessionKey).append("?c=").append(kind).append("&id=").append(decimal(sessionNumber));
    // rb tells the service up to which offset its stream is held here; bc is the offset of the
    // first body byte, or -1 without a body. Both are read in the same locked section as the ring
    // copy, so they agree with it.
    address.append("&rb=").append(decimal(consumed + receiveCount));
    address.append("&bc=").append(decimal(carriesData ? sentAcked : -1)).append("&r=").append(connectionCounter);
    // Kind 99 is let through on a closed tunnel, because that is when it is made; only
    // shuttingDown holds it back.
    bool abortNow = (connection && connection->stopped.load()) || (kind != 99 && closed.load()) || shuttingDown;
    lock.unlock();
    if (abortNow)
        return nullptr;

    MNET::URL url(address, err);
    if (err)
        return nullptr;
    http = new HttpURLConnection(url);
    if (kind == 99) {
        http->setConnectTimeout(CLOSING_REQUEST_MS);
        http->setReadTimeout(CLOSING_REQUEST_MS);
    }
    lock.lock();
    if (connection)
        connection->current = http;
    else
        mainRequest = http;
    // A stop or close that came while the request was being made found nothing to abort.
    if (shuttingDown || (connection && connection->stopped.load()) || (kind != 99 && closed.load()))
        http->abort();
    lock.unlock();
    // Data carries the session's records, so it never goes into the URL, where logs and proxies keep it.
    if (carriesData) {
        http->setRequestMethod(String("POST"));
        OutputStream* body = http->getOutputStream();
        // The encoded text is narrowed to one byte per character for the body.
        std::string bytes;
        for (int i = 0; i < text.length(); ++i)
            bytes += static_cast<char>(text.charAt(i));
        body->write(reinterpret_cast<const unsigned char*>(bytes.data()), 0, static_cast<int>(bytes.size()), err);
        delete body;
    } else {
        http->setRequestMethod(String("GET"));
    }
    // Skipped when writing the body failed, so both failures take the same path below.
    if (!err)
        http->connect(err);
    // A connection stopped for a restart ends here, whatever its aborted request gave, without ending the tunnel.
    if (connection && connection->stopped.load()) {
        delete err;
        err = nullptr;
        return nullptr;
    }
    if (err) {
        String message("cannot connect to server ");
        message.append(err->getMessage());
        logError(message);
        delete err;
        err = nullptr;
        // A failed connection ends the whole tunnel. The closing request is exempt, being made
        // after the close.
        if (kind != 99)
            close();
        return nullptr;
    }
    int code = http->getResponseCode();
    if (code == 200) {
        polling = 1;
        InputStream* raw = http->getInputStream();
        if (!raw) {
            logError(String("cannot open inputstream from HTTP."));
            return nullptr;
        }
        InputStream* stream = new DataInputStream(new BufferedInputStream(raw, true, 16384), true);
        if (connection)
            connection->busy = 3;
        lock.lock();
        // A 200 clears the count, so MAX_RESTARTS limits restarts that have no successful answer
        // between them.
        retries = 0;
        lock.unlock();
        unsigned char skipped[6];
        // An early end here sets err but still returns the stream, so callers must look at both.
        readExact(stream, skipped, 6, err);
        return stream;
    }
    // These codes end this request only: no error is set, the tunnel stays open, and the send ring
    // keeps its unacknowledged bytes.
    if (code == 414 || code == 502 || code == 504) {
        if (code != 414 && tunnelFlag)
            polling = 0;
        return nullptr;
    }
    logError(String("dubiously HTTP Responsecode received: ") + String(decimal(code)));
    err = new IOException("bad responsecode");
    if (kind != 99)
        close();
    return nullptr;
}

void TPIOHUE::finishRequest(Connection* connection, InputStream* stream, HttpURLConnection* http) {
    delete stream;
    // The shared pointer is cleared under the lock before http is deleted; otherwise close or
    // stopConnection could abort a deleted object.
    lock.lock();
    if (connection)
        connection->current = nullptr;
    else
        mainRequest = nullptr;
    lock.unlock();
    if (http) {
        http->disconnect();
        delete http;
    }
}

void TPIOHUE::openTunnel() {
    HttpURLConnection* http = nullptr;
    Exception* err = nullptr;
    InputStream* stream = request(nullptr, 0, http, err);
    if (!stream) {
        delete err;
        finishRequest(nullptr, nullptr, http);
        closeTunnel(nullptr);
        return;
    }
    unsigned char head[2 + KEY_LENGTH];
    readExact(stream, head, sizeof head, err);
    finishRequest(nullptr, stream, http);
    if (err) {
        delete err;
        closeTunnel("exception in open(): cannot read initial answer");
        return;
    }
    // The answer is one byte that is not examined, the letter 'I', then the key.
    if (head[1] != 'I') {
        closeTunnel("cannot initialze TPIOHUE: 2");
        return;
    }
    String key;
    for (int i = 0; i < KEY_LENGTH; ++i)
        key.append(static_cast<MCHAR>(head[2 + i]));
    key.trim();
    // The key goes into the path of every later URL.
    if (!isValidKey(key)) {
        closeTunnel("cannot initialze TPIOHUE: bad session key");
        return;
    }
    lock.lock();
    // A close during the opening request ends here, before connections are started for a tunnel
    // that is already closed.
    if (closed.load()) {
        lock.unlock();
        return;
    }
    sessionKey = key;
    lock.unlock();
    startConnections();
    if (trigger)
        trigger->registerClient(this, true);
    lock.lock();
    bool closedMeanwhile = closed.load();
    if (!closedMeanwhile)
        state = STATE_CONNECTED;
    lock.unlock();
    // A close that came before the registration could not take it back; the trigger must not outlive us here.
    if (closedMeanwhile && trigger)
        trigger->registerClient(this, false);
}

void TPIOHUE::readResponse(const std::atomic<bool>& stopped, InputStream* stream, Exception*& err) {
    unsigned char head[2];
    readExact(stream, head, 2, err);
    if (err)
        return;
    unsigned char letter = head[1];
    // These two letters bring one more byte and no acknowledgement or data; 'Z' also closes the
    // tunnel.
    if (letter == 'Y' || letter == 'Z') {
        unsigned char extra;
        readExact(stream, &extra, 1, err);
        if (letter == 'Z')
            close();
        return;
    }
    int ack = readInt32(stream, err);
    int dataOffset = readInt32(stream, err);
    if (err)
        return;
    // A negative ack means there is nothing to acknowledge. It is handled before the letter is
    // tested, so answers without data also free send space.
    if (ack >= 0)
        acknowledge(ack);
    if (letter != 'A' || dataOffset < 0)
        return;
    unsigned char chunk[BODY_CHUNK];
    int64_t offset = dataOffset;
    for (;;) {
        int n = stream->read(chunk, 0, BODY_CHUNK, err);
        if (err || n <= 0)
            return;
        lock.lock();
        // Arriving data restarts the stall clock, so a long answer that keeps delivering is not
        // treated as stalled by tick.
        busyTimer.start();
        lock.unlock();
        int done = 0;
        while (done < n) {
            lock.lock();
            // Remembers which condition to wait for. The monitor is reset before store is tried,
            // so a change between the failed store and the wait still wakes it.
            bool full = receiveCount == RECEIVE_RING_SIZE;
            if (full)
                receiveSpace.reset();
            else
                receiveData.reset();
            lock.unlock();
            int k = store(offset + done, chunk + done, n - done);
            if (k > 0) {
                done += k;
                continue;
            }
            // Looked at only when nothing could be stored; waits are bounded, so a stop is noticed
            // even without a notification.
            if (closed.load() || stopped.load())
                return;
            // Full, or earlier data has not come yet: wait for the reader or the other connection.
            waitOn(full ? receiveSpace : receiveData, full ? WAIT_SLICE_MS : STORE_RETRY_MS);
        }
        offset += n;
    }
}

void TPIOHUE::connectionLoop(Connection* c) {
    while (!closed.load() && !c->stopped.load() && !c->thread->isStopRequested()) {
        MsgPipeCommand* cmd = c->commands.pop();
        if (!cmd)
            break;
        int kind = cmd->cmd;
        delete cmd;
        // The command only wakes pop; the loop condition then decides whether to end.
        if (kind == CMD_STOP)
            continue;
        c->busy = 2;
        if (kind == CMD_SEND || kind == CMD_SEND_NOW) {
            lock.lock();
            // Skips a send when less than half of the ring is new and the last data request is
            // under 1500 ms old. With sentAcked 5000, sendCount 1000 and checkpointOffset 5600,
            // 400 bytes are new and 800 < 1000 holds. An empty, fully acknowledged ring gives 0 <
            // 0, so a poll is still made. CMD_RESEND is not tested.
            int64_t uncovered = sentAcked + sendCount - checkpointOffset;
            bool skip = uncovered * 2 < sendCount &&
                        System::currentTimeMillis() - checkpointTime < CHECKPOINT_AGE;
            lock.unlock();
            if (skip) {
                // A skipped command must be reported too, or busy would stay at 2 and the
                // connection would get no further work.
                commands.push(CMD_FINISHED, 1, reinterpret_cast<MWORD>(c), 0);
                continue;
            }
        }
        HttpURLConnection* http = nullptr;
        Exception* err = nullptr;
        InputStream* stream = request(c, kind, http, err);
        if (!stream) {
            if (err)
                logError(String("cannot open rod connection."));
        } else if (!err) {
            readResponse(c->stopped, stream, err);
        }
        delete err;
        finishRequest(c, stream, http);
        // Still not 0: the connection becomes available only when "MT" handles CMD_FINISHED.
        c->busy = 12;
        if (!closed.load())
            commands.push(CMD_FINISHED, 1, reinterpret_cast<MWORD>(c), 0);
    }
    subsLock.lock();
    --liveConnections;
    subsLock.unlock();
}

void TPIOHUE::startConnections() {
    for (Connection*& c : connections) {
        lock.lock();
        // Also sent as "r" in each URL: 0 for the opening request, 2 once both connections exist,
        // 4 after one restart. Taken under the lock because request reads it there.
        int number = ++connectionCounter;
        lock.unlock();
        Connection* made = new Connection(this, number);
        // A close on another thread walks the connections under the lock.
        lock.lock();
        c = made;
        lock.unlock();
        // Started under subsLock, which a connection thread needs before it can end: one that is not alive here
        // was never made and will never count itself out.
        subsLock.lock();
        ++liveConnections;
        made->thread->start();
        if (!made->thread->isAlive())
            --liveConnections;
        subsLock.unlock();
    }
}

void TPIOHUE::stopConnection(Connection* c) {
    // The order matters: with the flag set first, a request either is already published and gets
    // aborted below, or sees the flag when it publishes itself.
    c->stopped = true;
    c->thread->requestStop();
    lock.lock();
    if (c->current)
        c->current->abort();
    lock.unlock();
    // Wakes a thread that is idle in pop, which the abort does not reach.
    c->commands.push(CMD_STOP, 1, 0, 0);
    if (!c->thread->join(CONNECTION_JOIN_MS)) {
        logError(String("HTTP Access: delaying thread shutdown."));
        UtilContext* util = UtilContext::getInstance();
        if (util) {
            // The connection now belongs to the reaper and must not be deleted here, since its
            // thread still uses it.
            util->reaper.add(c);
            return;
        }
        // Without a reaper the connection stays with its thread, which is left running.
        if (!c->thread->stopWithin(Thread::LAST_WAIT_MS))
            return;
    }
    delete c;
}

void TPIOHUE::stopConnections() {
    for (Connection*& c : connections) {
        lock.lock();
        // Taken out of the array under the lock first, so a concurrent close no longer reaches a
        // connection that is about to be deleted.
        Connection* old = c;
        c = nullptr;
        lock.unlock();
        if (old)
            stopConnection(old);
    }
}

bool TPIOHUE::hasUncoveredData() {
    lock.lock();
    // With sentAcked 100, sendCount 50 and checkpointOffset 150 everything has been carried once;
    // 10 more written bytes make it true.
    bool uncovered = sendCount > 0 && sentAcked + sendCount > checkpointOffset;
    lock.unlock();
    return uncovered;
}

bool TPIOHUE::anyBusy() {
    // Read without the lock: the array is changed only on "MT", where this runs, or by the
    // destructor after "MT" was stopped.
    for (Connection* c : connections) {
        if (c && c->busy.load() != 0)
            return true;
    }
    return false;
}

void TPIOHUE::dispatch(int kind) {
    for (Connection* c : connections) {
        if (c && c->busy.load() == 0) {
            // Marked before the push, so the next dispatch does not choose the same connection.
            c->busy = 1;
            lock.lock();
            busyTimer.start();
            lock.unlock();
            c->commands.push(kind, 1, 0, 0);
            return;
        }
    }
    // Both are busy: one slot is enough, because a request carries the whole ring anyway. The
    // highest kind wins, so a parked CMD_RESEND is not weakened by a later CMD_SEND.
    if (kind > parkedKind)
        parkedKind = kind;
}

void TPIOHUE::tick() {
    lock.lock();
    bool unsent = sendCount > 0;
    bool stalled = busyTimer.elapsed() > STALL_TIMEOUT;
    lock.unlock();
    bool busy = anyBusy();
    // A busy connection alone is no reason to restart; something must also be waiting to go out,
    // and the stall clock must have passed STALL_TIMEOUT.
    if ((commands.size() > 0 || unsent || parkedKind > 0) && busy && stalled) {
        lock.lock();
        int tried = retries;
        if (tried < MAX_RESTARTS)
            ++retries;
        lock.unlock();
        logError(String("trigger restart retry: ") + decimal(tried));
        // With MAX_RESTARTS 2, the first and second stall (tried 0 and 1) restart the connections
        // and the third closes the tunnel.
        if (tried == MAX_RESTARTS) {
            close();
            return;
        }
        stopConnections();
        parkedKind = 0;
        if (!closed.load())
            startConnections();
        // Replaces the cleared parked kind. The aborted requests may have lost their data, and
        // this kind is sent regardless of the checkpoint.
        commands.push(CMD_RESEND, 2, 0, 0);
        return;
    }
    // Polls only when nothing is under way or queued. The service's bytes arrive only in answers,
    // so an idle tunnel has to keep asking.
    if (!busy && commands.size() == 0 && polling.load())
        commands.push(unsent ? CMD_SEND_NOW : CMD_SEND, 1, 0, 0);
}

void TPIOHUE::closeOnMainThread() {
    close();
    // The connections stop before the closing request, so no send request of this session runs
    // beside it unless its thread outlasted the join.
    stopConnections();
    HttpURLConnection* http = nullptr;
    Exception* err = nullptr;
    InputStream* stream = request(nullptr, 99, http, err);
    delete err;
    finishRequest(nullptr, stream, http);
}

void TPIOHUE::run() {
    while (!mainThread->isStopRequested()) {
        MsgPipeCommand* cmd = commands.pop();
        if (!cmd)
            break;
        int kind = cmd->cmd;
        MWORD arg = cmd->arg1;
        delete cmd;
        if (kind == CMD_STOP) {
            closeOnMainThread();
            break;
        }
        // After a close the remaining commands are drained without effect until CMD_STOP arrives.
        if (closed.load())
            continue;
        switch (kind) {
        case CMD_OPEN:
            openTunnel();
            break;
        case CMD_SEND:
        case CMD_SEND_NOW:
        case CMD_RESEND: {
            // Collapses queued sends into one with the highest kind: CMD_SEND, CMD_SEND_NOW and
            // CMD_RESEND in a row become a single CMD_RESEND.
            for (;;) {
                MsgPipeCommand* next = commands.lockAndPeek();
                bool merge = next && next->cmd >= CMD_SEND && next->cmd <= CMD_RESEND;
                // Needed on both outcomes, since lockAndPeek leaves the pipe locked.
                commands.unlock();
                if (!merge)
                    break;
                MsgPipeCommand* taken = commands.pop();
                if (taken->cmd > kind)
                    kind = taken->cmd;
                delete taken;
            }
            dispatch(kind);
            break;
        }
        case CMD_FINISHED:
            for (Connection* c : connections) {
                // arg is only compared, never dereferenced: a restart may have deleted the
                // connection that sent it.
                if (reinterpret_cast<MWORD>(c) == arg)
                    c->busy = 0;
            }
            if (parkedKind > 0) {
                int parked = parkedKind;
                parkedKind = 0;
                dispatch(parked);
            } else if (hasUncoveredData()) {
                // Bytes written while both requests were out leave now rather than at the next tick.
                dispatch(CMD_SEND);
            }
            break;
        case CMD_TICK:
            tick();
            break;
        default:
            break;
        }
    }
}
