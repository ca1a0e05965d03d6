// The command that brings up the phone's data connection to the client's server.
#include "peloxmc/UIConnMgr.h"

#include <cstdio>
#include <string>

#include "mbase/Log.h"
#include "mutil/Request.h"
#include "mwt/SkinRP.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/ConnectionPanel.h"

namespace {

// Brings up a data connection and reports the outcome to whoever waits for it. start stores the
// caller's request, attemptConnect asks the platform, and pollConnectionState turns a status into
// stateChanged, which completes the caller's request or else the command's own. The own request's
// completion returns through process, which picks DONE or ERROR_SHOWN. The waiting pointer is
// swapped under lockCommand, while setProcessed is called after unlocking.
constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

} // namespace

UIConnMgr::UIConnMgr(CommandPanel* owner, ConnectionPanel* stateListener, const String& serverAddress)
    : UIRequestCommand(owner), states(stateListener), address(serverAddress) {}

UIConnMgr::~UIConnMgr() {
    withdraw();
    release(-1);
    completeWaiting(-1);
}

int UIConnMgr::getConnectionState() { return connectionState; }

bool UIConnMgr::attemptConnect(plat::WindowHandle window) {
    plat::connMapUrl(address.c_str(), destination);
    plat::ConnectionRequest request;
    request.params = plat::CONN_PARAM_DESTINATION;
    request.flags = plat::CONN_FLAG_PROXY_HTTP | plat::CONN_FLAG_PROXY_WAP;
    request.priority = plat::CONN_PRIORITY_USER_INTERACTIVE;
    request.exclusive = false;
    request.disabled = false;
    request.destination = destination;
    request.window = window;
    request.message = plat::MSG_CONNECTION_STATUS;
    request.messageParam = 0;
    // An earlier connection is let go, so that a new attempt leaves no line open behind it.
    release(-1);
    const int result = plat::connEstablish(request, handle);
    if (result != 0) {
        logError(String("CEConnMgr::attemptConnect() failed ") + std::to_string(result).c_str());
        return false;
    }
    hasHandle = true;
    return true;
}

void UIConnMgr::release(int cacheValue) {
    if (!hasHandle)
        return;
    // Cleared before the call, so a further release does nothing until connEstablish has succeeded
    // again.
    hasHandle = false;
    plat::connRelease(handle, cacheValue);
}

void UIConnMgr::pollConnectionState() {
    uint32_t status = 0;
    const int result = plat::connStatus(handle, status);
    if (result != 0) {
        logError(String("ConnectionState failed ") + std::to_string(result).c_str());
        // A failed query leaves connectionState and the waiting requests as they were.
        return;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", status);
    logError(String("((INFO) ConnectionState is now 0x") + hex);
    switch (status) {
    case plat::CONN_STATUS_CONNECTED:
        stateChanged(STATE_CONNECTED, 0);
        return;
    case plat::CONN_STATUS_DISCONNECTED:
        stateChanged(STATE_DISCONNECTED, 0);
        return;
    case plat::CONN_STATUS_FAILED:
    case plat::CONN_STATUS_CANCELLED:
    case plat::CONN_STATUS_NO_PATH:
    case plat::CONN_STATUS_WAITING_FOR_PHONE:
        stateChanged(STATE_FAILED, 0);
        return;
    default:
        // Any other status is no outcome yet: whoever waits goes on waiting.
        return;
    }
}

void UIConnMgr::start(Request* request, bool retry) {
    if (request)
        request->addRef();
    lockCommand();
    Request* earlier = waiting;
    waiting = request;
    retryAllowed = retry;
    unlockCommand();
    // A caller of an earlier start is not left waiting.
    if (earlier) {
        earlier->setProcessed(STATE_FAILED, this);
        earlier->release();
    }
    SkinRP* root = panel ? panel->getRootPanel() : nullptr;
    if (!attemptConnect(root ? root->getWindowHandle() : 0)) {
        // Refused at once: no box has been opened, and the state is set directly, so states is not
        // told.
        connectionState = STATE_FAILED;
        completeWaiting(STATE_FAILED);
        return;
    }
    step(KIND_ENTER, WAITING, 0, 0, 0);
}

void UIConnMgr::stateChanged(int newState) { stateChanged(newState, 0); }

void UIConnMgr::stateChanged(int newState, int argument) {
    // Read before it is overwritten, because the unrequested changes at the end are judged by old
    // and new state together.
    const int old = connectionState;
    connectionState = newState;
    if (states)
        states->updateToolbarState(newState, argument);
    lockCommand();
    Request* caller = waiting;
    // Taken out under the lock, so that only one thread can complete this request.
    waiting = nullptr;
    // The command's own request counts only when no caller waits. The extra reference keeps it
    // valid through setProcessed, whose follow-up step may let go of it.
    Request* own = caller ? nullptr : request;
    if (own)
        own->addRef();
    unlockCommand();
    if (caller) {
        // Done before the caller hears, so that a caller starting anew finds the command ready.
        step(KIND_ENTER, DONE, 0, 0, 0);
        caller->setProcessed(newState, this);
        caller->release();
        return;
    }
    if (own) {
        // Its completion is the command's next step.
        own->setProcessed(newState, this);
        own->release();
        return;
    }
    if (!states)
        return;
    // Reached only when nobody waited for the change. Disconnected to connected calls reconnect;
    // STATE_NONE to connected calls nothing, being the first connection; a failure counts once, so
    // failed after failed is ignored.
    if (newState == STATE_DISCONNECTED)
        states->closeSession();
    else if ((newState == STATE_CONNECTED && old == STATE_DISCONNECTED) ||
             (newState == STATE_FAILED && old != STATE_FAILED))
        states->reconnect();
}

int UIConnMgr::process(int kind, MWORD a, MWORD, MWORD, MWORD) {
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_COMPLETED:
        // stateChanged stores connectionState before it completes the request, so the outcome can
        // be read here.
        if (state == WAITING)
            return enter(connectionState == STATE_CONNECTED ? DONE : ERROR_SHOWN);
        return 0;
    case KIND_EVENT:
        // Any answer to the waiting box is handled like a failed connection.
        if (state == WAITING)
            return enter(ERROR_SHOWN);
        if (state != ERROR_SHOWN)
            return 0;
        if (static_cast<int>(a) == EVENT_NEGATIVE)
            return enter(GIVING_UP);
        // The question is asked only once: after this, another failure goes straight to DONE.
        retryAllowed = false;
        return enter(WAITING);
    default:
        return 0;
    }
}

int UIConnMgr::enter(int newState) {
    state = newState;
    // The previous state's box goes first, so that two boxes of this command are not open
    // together.
    closeDialog();
    switch (newState) {
    case WAITING:
        showBox(u"WAITFOR_CONNECTION");
        // With no caller's request pending, a request of the command's own gives stateChanged
        // something to complete.
        if (!waiting && !request)
            newRequest();
        return 0;
    case ERROR_SHOWN:
        // Without the box the user cannot choose: the attempt ends as without a retry.
        if (retryAllowed && showBox(u"CONNECTION_ERROR"))
            return 0;
        state = DONE;
        completeWaiting(STATE_FAILED);
        return 0;
    case GIVING_UP:
        panel->requestShutdown();
        return 0;
    default:
        return 0;
    }
}

int UIConnMgr::showBox(const MCHAR* key) {
    dialog = panel->showMsgBox(this, String(key), nullptr);
    if (!dialog)
        logError(String(u"UIConnMgr: no message box ") + key);
    return dialog ? 1 : 0;
}

void UIConnMgr::completeWaiting(int status) {
    lockCommand();
    Request* caller = waiting;
    // Forgotten before setProcessed runs, so the request is not completed a second time and the
    // caller may start anew from its callback.
    waiting = nullptr;
    unlockCommand();
    if (!caller)
        return;
    caller->setProcessed(status, this);
    caller->release();
}
