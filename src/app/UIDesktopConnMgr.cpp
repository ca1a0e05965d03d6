// The product's connection-manager command with its probe of the map protocol's port.
#include "app/UIDesktopConnMgr.h"

#include "app/FunctionTask.h"
#include "app/PeloxMCApplication.h"
#include "app/TimerTaskClient.h"
#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/Thread.h"
#include "mnet/MNET.h"
#include "mnet/Socket.h"

namespace {

constexpr int LOG_ERROR = 4;
// The first two bytes the map server sends on a new connection.
constexpr unsigned char MAGIC_FIRST = 0x7F;
constexpr unsigned char MAGIC_SECOND = 0xEB;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// The watchdog's work (UI thread): a connect or read that hangs on the socket ends.
void closeProbeSocket(void* socket) { static_cast<Socket*>(socket)->socketClose(); }

// Adds the one-shot task that closes socket after seconds (the caller removes and deletes it).
FunctionTask* scheduleProbeWatchdog(TimerTaskClient* client, Socket* socket, int seconds)
{
    FunctionTask* task = new FunctionTask(String(u"Probe26"), seconds * 1000, closeProbeSocket, socket);
    client->addTask(task);
    return task;
}

} // namespace

UIDesktopConnMgr::UIDesktopConnMgr(CommandPanel* owner, ConnectionPanel* stateListener, const String& serverAddress)
    : UIConnMgr(owner, stateListener, serverAddress)
{
    if (PeloxMCApplication* client = dynamic_cast<PeloxMCApplication*>(application))
        timerTasks = &client->timerTasks;
}

UIDesktopConnMgr::~UIDesktopConnMgr()
{
    withdraw();
    {
        std::lock_guard<std::mutex> held(socketLock);
        ending = true;
        if (probeSocket)
            probeSocket->socketClose();
    }
    if (probeThread) {
        probeThread->joinOrFail(Thread::LAST_WAIT_MS);
        delete probeThread;
    }
}

bool UIDesktopConnMgr::instanceof(int classId) const
{
    return Runnable::instanceof(classId) || UIConnMgr::instanceof(classId);
}

int UIDesktopConnMgr::process(int kind, MWORD a, MWORD b, MWORD c, MWORD d)
{
    if (kind != KIND_PROBE)
        return UIConnMgr::process(kind, a, b, c, d);
    stepProbe();
    return 0;
}

void UIDesktopConnMgr::start(Request* request, bool retry)
{
    probeState = PROBE_REQUESTED;
    UIConnMgr::start(request, retry);
}

void UIDesktopConnMgr::stateChanged(int state, int argument)
{
    if (state == STATE_CONNECTED) {
        postProcess(KIND_PROBE, 0, 0, 0, 0);
        return;
    }
    finishConnection(state, argument);
}

void UIDesktopConnMgr::stepProbe()
{
    switch (probeState) {
    case PROBE_REQUESTED:
        startProbe();
        return;
    case PROBE_FINISHED:
        // Completed before the report: a caller that starts anew from it asks for a fresh probe.
        probeState = PROBE_COMPLETED;
        finishConnection(STATE_CONNECTED, 0);
        return;
    default:
        return;
    }
}

void UIDesktopConnMgr::startProbe()
{
    // A probe on its way reports for this connection too.
    if (probeRunning)
        return;
    if (probeThread) {
        // Its run has ended: the thread is only leaving.
        probeThread->joinOrFail(Thread::LAST_WAIT_MS);
        delete probeThread;
        probeThread = nullptr;
    }
    PeloxMobileClient* client = dynamic_cast<PeloxMobileClient*>(application);
    probeHost = client ? client->host : String();
    probeRunning = true;
    probeThread = new Thread(static_cast<Runnable*>(this), String(u"ProbeConnection"));
    probeThread->start();
}

void UIDesktopConnMgr::run()
{
    Socket socket;
    {
        std::lock_guard<std::mutex> held(socketLock);
        // A close before the connect keeps the socket from connecting.
        if (ending)
            socket.socketClose();
        probeSocket = &socket;
    }
    FunctionTask* watchdog = timerTasks ? scheduleProbeWatchdog(timerTasks, &socket, WATCHDOG_SECONDS) : nullptr;
    const int n = probe(socket);
    // Once removed the watchdog is not running and never runs: the socket may go.
    if (watchdog) {
        timerTasks->removeTask(watchdog);
        delete watchdog;
    }
    {
        std::lock_guard<std::mutex> held(socketLock);
        probeSocket = nullptr;
        if (n >= 1)
            socket.socketClose();
    }
    if (n < 1)
        logError(String(u"probe to host on port 26 failed!"));
    probeResult = n < 1 ? PROBE_FAILED : PROBE_ANSWERED;
    probeState = PROBE_FINISHED;
    probeRunning = false;
    postProcess(KIND_PROBE, 0, 0, 0, 0);
}

int UIDesktopConnMgr::probe(Socket& socket)
{
    Exception* err = nullptr;
    socket.connect(probeHost, probePort, err, true);
    if (err) {
        logError(err->getMessage());
        delete err;
        return -1;
    }
    unsigned char answer[4] = {0, 0, 0, 0};
    int n = socket.socketRead(answer, 4);
    if (n < 0)
        n = -1;
    logError(String(u"from vorlink recv bytes, res=") + n + u"    {" + static_cast<int>(answer[0]) + u", " +
             static_cast<int>(answer[1]) + u"}");
    // A single byte counts as an answer.
    if (n >= 2 && (answer[0] != MAGIC_FIRST || answer[1] != MAGIC_SECOND))
        return -2;
    return n;
}

void UIDesktopConnMgr::finishConnection(int state, int argument)
{
    PeloxMobileClient* client = dynamic_cast<PeloxMobileClient*>(application);
    if (state == STATE_CONNECTED && client) {
        if (probeResult == PROBE_FAILED) {
            logError(String(u"UIDesktopConnMgr: probe to host on port 26 failed! Try to use http."));
            String proxyHost;
            int proxyPort = 0;
            MNET::getSystemProxy(proxyHost, proxyPort);
            // Only a proxy the system names replaces the one the client was given.
            if (proxyHost.length() > 0)
                MNET::setProxy(proxyHost, proxyPort);
            client->port = HTTP_PORT;
        } else {
            client->port = probePort;
        }
    }
    UIConnMgr::stateChanged(state, argument);
}
