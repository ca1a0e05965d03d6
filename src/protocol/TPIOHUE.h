// The transport that carries the protocol's byte streams through plain HTTP requests, for sessions on port 80.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Monitor.h"
#include "mbase/Mutex.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mutil/MsgPipe.h"
#include "mutil/TriggerClient.h"
#include "protocol/TPIO.h"

class ByteArrayOutputStream;
class HttpURLConnection;
class InputStream;
class Trigger;

// Client bytes are numbered, kept in the send ring until the service acknowledges them and sent (as text) in the
// body of POST requests; polls without data are GETs. The service's bytes come back numbered and are stored by
// offset into the receive ring, so repeated and overlapping answers cost nothing. The thread "MT" schedules the
// requests; two connection threads ("T" and a number) perform them. Every wait re-checks the closed flag, and a
// closed tunnel fails reads with "Connection closed.".
//
// Time-outs (the checkpoint age and the stall timeout) are read from the system clock, so a test clock drives
// them; the 2 s tick comes from the trigger, or from whoever calls onTrigger. The closing request, which nothing
// aborts, is bounded by the connection's own time-outs.
class TPIOHUE : public TPIO, public TriggerClient {
public:
    static constexpr int SEND_RING_SIZE = 2048;
    static constexpr int RECEIVE_RING_SIZE = 51200;
    static constexpr int TICK_INTERVAL = 2000;
    static constexpr int STALL_TIMEOUT = 20000;
    static constexpr int CHECKPOINT_AGE = 1500;
    static constexpr int KEY_LENGTH = 6;
    static constexpr int MAX_RESTARTS = 2;

    // The "MT" pipe's commands.
    static constexpr int CMD_OPEN = 0;
    static constexpr int CMD_SEND = 1;
    static constexpr int CMD_SEND_NOW = 2;
    static constexpr int CMD_RESEND = 3;
    static constexpr int CMD_FINISHED = 4;
    static constexpr int CMD_STOP = 5;
    static constexpr int CMD_TICK = 50;

    // A tunnel to host; URLs name port only when it is not 80. tunnelFlag: a 502 or 504 answer stops idle
    // polling. trigger (may be null) gets the tick client once the tunnel is open.
    TPIOHUE(const String& host, int port, bool tunnelFlag, TransportCounters* counters, Trigger* trigger);
    // Closes, then stops the connections and "MT".
    ~TPIOHUE() override;

    bool instanceof(int classId) const override;

    // "MT" has ended and no connection thread is alive.
    bool isFinished() override;
    // From state 1: a fresh session number, the key "VLKT00", "MT" started with the open command; the tunnel
    // closes at once when the system makes no thread.
    void open() override;
    // The first call marks the tunnel closed, stops counting, leaves the trigger, aborts the requests under
    // way, wakes every wait and tells "MT" to stop.
    void close() override;
    void beginRead(Exception*& err) override {}
    void beginWrite(Exception*& err) override {}
    // Moves the written bytes into the send ring, waiting for acknowledgements while it is full.
    void flush(Exception*& err) override;

    int getInterval() override { return TICK_INTERVAL; }
    void onTrigger() override;

    // The body of "MT".
    void run() override;

    // The key the service gave (or "VLKT00" before), and the number sent as "id".
    String getSessionKey();
    int64_t getSessionNumber();
    bool isClosed() const { return closed.load(); }

    // The text form of bytes in URLs and bodies; the service decodes it with the same table.
    static String encodeText(const unsigned char* bytes, int length);
    // A key the service may give: exactly KEY_LENGTH letters or digits.
    static bool isValidKey(const String& key);

    // The response of a send request, as a connection reads it (also driven alone by the fuzz target): status
    // letter, acknowledgement and data, stored by offset. Data that cannot be stored yet (ahead of what is held,
    // or a full ring) waits, until the tunnel closes or stopped is set.
    void readResponse(const std::atomic<bool>& stopped, InputStream* stream, Exception*& err);

protected:
    // Waits until the receive ring holds data (or the tunnel closes) and moves what it holds into the window.
    bool refillWindow(Exception*& err) override;

private:
    class Connection;

    // One HTTP request of kind (0 open, 1 to 3 send, 99 close) on behalf of connection (null: "MT"); the
    // response stream after its 6 leading bytes, or null.
    InputStream* request(Connection* connection, int kind, HttpURLConnection*& http, Exception*& err);
    void finishRequest(Connection* connection, InputStream* stream, HttpURLConnection* http);
    void openTunnel();
    // The body of a connection thread.
    void connectionLoop(Connection* c);
    void acknowledge(int ack);
    // Stores len bytes that start at stream offset; answers how many of them are now held (0: not yet).
    int store(int64_t offset, const unsigned char* bytes, int len);
    void dispatch(int kind);
    void tick();
    void startConnections();
    void stopConnections();
    void stopConnection(Connection* c);
    void closeOnMainThread();
    bool anyBusy();
    // The send ring holds bytes that no request has carried yet.
    bool hasUncoveredData();
    // Waits up to ms on monitor (reset under lock by the caller, which then looks at the closed flag again).
    void waitOn(Monitor& monitor, int ms);
    void closeTunnel(const char* logText);

    Trigger* trigger;
    bool tunnelFlag;
    Thread* mainThread = nullptr;
    ByteArrayOutputStream* collected;
    String sessionKey;
    int64_t sessionNumber = -1;
    std::atomic<bool> closed{false};
    // Set by the destructor: also the closing request of "MT" is aborted.
    bool shuttingDown = false;
    HttpURLConnection* mainRequest = nullptr;

    unsigned char sendRing[SEND_RING_SIZE];
    int sendRead = 0;
    int sendCount = 0;
    int64_t sentAcked = 0;
    unsigned char* receiveRing;
    int receiveRead = 0;
    int receiveCount = 0;
    int64_t consumed = 0;

    std::atomic<int> polling{1};
    int64_t checkpointOffset = 0;
    int64_t checkpointTime = 0;
    int retries = 0;
    // Restarted by "MT" and by the connections as data comes, under lock.
    Stopwatch busyTimer;
    Connection* connections[2] = {nullptr, nullptr};
    int connectionCounter = 0;
    // A send command that found both connections busy; given to the next one that finishes.
    int parkedKind = 0;
    Mutex subsLock;
    int liveConnections = 0;
    MsgPipe commands;
    Monitor sendSpace;
    Monitor receiveData;
    Monitor receiveSpace;
};
