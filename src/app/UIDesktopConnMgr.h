// The product's connection-manager command: once the phone's data connection is up, it probes whether the map server
// answers the map protocol on the protocol's own port, and has the session use that port or, failing it, port 80.
#pragma once

#include <atomic>
#include <mutex>

#include "mbase/Runnable.h"
#include "mbase/String.h"
#include "peloxmc/UIConnMgr.h"

class Socket;
class Thread;
class TimerTaskClient;

// Threads. The probe runs on its own thread "ProbeConnection" so that the UI thread keeps running; it hands its
// outcome to the UI thread as a posted step of the command, and only that step changes the application's port and
// reports the connection. A watchdog among the application's timer tasks closes a probe socket that hangs.
//
// Lifetime. The command's destructor withdraws it (a posted step is dropped from then on), closes the socket of a
// probe still running and waits for the probe's thread, which touches nothing of the command after that.
class UIDesktopConnMgr : public UIConnMgr, public Runnable {
public:
    // Probe states.
    enum { PROBE_REQUESTED = 1, PROBE_FINISHED = 2, PROBE_COMPLETED = 3 };
    // Probe results.
    enum { PROBE_FAILED = 1, PROBE_ANSWERED = 2 };
    // The map protocol's own port, and the one the session falls back on.
    static constexpr int PROTOCOL_PORT = 26;
    static constexpr int HTTP_PORT = 80;
    // A probe that hangs is closed after this long (counted in the timer tasks' ticks).
    static constexpr int WATCHDOG_SECONDS = 3;
    // The process kind of the probe's step on the UI thread.
    static constexpr int KIND_PROBE = 3;

    // The timer tasks are the application's (none without the product's application).
    UIDesktopConnMgr(CommandPanel* panel, ConnectionPanel* states, const String& address);
    ~UIDesktopConnMgr() override;

    bool instanceof(int classId) const override;
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    // The next connection is probed again.
    void start(Request* request, bool retry) override;
    using UIConnMgr::stateChanged;
    // Connected: the probe comes first, then the connection is reported; any other state goes on at once.
    void stateChanged(int state, int argument) override;
    // The probe's thread: one connect to the host and one read, then the outcome goes to the UI thread.
    void run() override;

    // The port the probe connects to, which the session takes when it answers; the protocol's own unless set.
    void setProbePort(int port) { probePort = port; }
    int getProbePort() const { return probePort; }
    int getProbeState() const { return probeState; }
    int getProbeResult() const { return probeResult; }

    UIDesktopConnMgr(const UIDesktopConnMgr&) = delete;
    UIDesktopConnMgr& operator=(const UIDesktopConnMgr&) = delete;

private:
    // UI thread: starts the probe, or completes the connection with its outcome.
    void stepProbe();
    void startProbe();
    // Chooses the session's port from the probe's outcome (connected only), then reports state.
    void finishConnection(int state, int argument);
    // Connects and reads the first answer: the count read, -1 failed, -2 not the protocol's answer.
    int probe(Socket& socket);

    TimerTaskClient* timerTasks = nullptr;
    int probePort = PROTOCOL_PORT;
    // The host as the probe began, read by its thread.
    String probeHost;
    std::atomic<int> probeState{0};
    std::atomic<int> probeResult{0};
    // Set while the probe's run goes on; the run clears it before it posts its outcome.
    std::atomic<bool> probeRunning{false};
    // Owned; awaited before a new probe and by the destructor.
    Thread* probeThread = nullptr;
    // Guards probeSocket and ending: the destructor closes the socket of a running probe.
    std::mutex socketLock;
    Socket* probeSocket = nullptr;
    bool ending = false;
};
