// The command behind one HTTP exchange for a caller.
#include "peloxmc/UIHTTPRequest.h"

#include <string>

#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/Thread.h"
#include "mnet/HttpURLConnection.h"
#include "mnet/URL.h"
#include "mutil/Request.h"
#include "mwt/Label.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/CommandPanel.h"

namespace {

// Runs one HTTP exchange on a worker thread and brings its result back through the command's
// steps. After create has made the connection, start enters EXCHANGE, whose thread posts a code by
// key; process turns that into an outcome step, which joins the thread and then enters SUCCEEDED
// or FAILED. While busy is set the thread is using the connection, so a cancel only aborts it and
// leaves the ending to the outcome. Each ending goes through complete, which answers the caller
// with 1, 0 or -1.
constexpr int LOG_ERROR = 4;
// How long the exchange's thread may take to end once its connection is closed.
constexpr int JOIN_WAIT_MS = 5000;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

String number(int value) { return String(std::to_string(value).c_str()); }

} // namespace

void UIHTTPRequest::Exchange::run() {
    Exception* err = nullptr;
    connection->connect(err);
    // The code is read only after a successful connect; 0 stands for no usable answer.
    int code = err ? 0 : connection->getResponseCode();
    // The answer is read here whole: the UI thread that takes it never waits on the peer.
    if (code >= 200 && code <= 299)
        connection->bufferBody(limit, err);
    if (err) {
        logError(String(u"UIHTTPRequest: the exchange failed: ") + err->getMessage());
        // A failed body overrides a good head: a 200 whose body breaks off is posted as 0, and
        // outcome reports that as 404.
        code = 0;
    }
    delete err;
    // Posting comes last, when the thread is done with the connection, so outcome can join it and
    // then delete the connection or hand it on.
    UIRequestCommand::postStep(key, KIND_EXCHANGED, static_cast<MWORD>(code), 0, 0, 0);
}

UIHTTPRequest::UIHTTPRequest(CommandPanel* owner, Request* callerRequest, const String& waitDialogName)
    : UIRequestCommand(owner), waitDialog(waitDialogName), caller(callerRequest) {
    if (caller)
        caller->addRef();
}

UIHTTPRequest::~UIHTTPRequest() {
    withdraw();
    if (worker && busy && connection)
        connection->abort();
    // The abort above comes first so that a thread blocked on the peer can end within the wait.
    // The connection is deleted only after that thread has ended.
    if (joinExchange())
        delete connection;
    complete(-1, nullptr);
}

bool UIHTTPRequest::joinExchange() {
    if (!worker)
        return true;
    if (!worker->join(JOIN_WAIT_MS)) {
        // It may still use the connection: both stay.
        logError(String(u"UIHTTPRequest: the exchange did not end"));
        // With the pointers cleared, a later call returns true at once and the deletes of
        // connection elsewhere act on null.
        worker = nullptr;
        exchange = nullptr;
        connection = nullptr;
        return false;
    }
    delete worker;
    delete exchange;
    worker = nullptr;
    exchange = nullptr;
    return true;
}

void UIHTTPRequest::setTimeouts(int connectMs, int readMs, int exchangeMs) {
    connectTimeout = connectMs;
    readTimeout = readMs;
    exchangeTimeout = exchangeMs;
    // While busy the new values are only stored; create gives them to the next connection.
    if (!connection || busy)
        return;
    applyTimeouts();
}

void UIHTTPRequest::applyTimeouts() {
    connection->setConnectTimeout(connectTimeout);
    connection->setReadTimeout(readTimeout);
    connection->setExchangeTimeout(exchangeTimeout);
}

HttpURLConnection* UIHTTPRequest::create(const String& url) {
    Exception* err = nullptr;
    MNET::URL parsed(url, err);
    if (err) {
        delete err;
        logError(String(u"UIHTTPRequest::create() wrong URL ") + MNET::URL::forLog(url));
        responseCode = 404;
        return nullptr;
    }
    // The earlier connection goes only once the new URL has parsed. Do not call this during an
    // exchange, whose thread uses the connection deleted here.
    delete connection;
    connection = parsed.openConnection();
    applyTimeouts();
    return connection;
}

void UIHTTPRequest::start() { step(KIND_ENTER, EXCHANGE, 0, 0, 0); }

int UIHTTPRequest::process(int kind, MWORD a, MWORD, MWORD, MWORD) {
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_EXCHANGED:
        // Posted without locks: the outcome is a step of its own.
        step(KIND_OUTCOME, a, 0, 0, 0);
        // The step may have ended the command, so no member is touched after it.
        return 0;
    case KIND_OUTCOME:
        return state == EXCHANGE ? outcome(static_cast<int>(a)) : 0;
    case KIND_EVENT:
        if (state == EXCHANGE)
            return cancel();
        // The caller learns of a failure only now, when the error box is answered, whatever the
        // button.
        if (state == FAILED) {
            closeDialog();
            complete(-1, nullptr);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int UIHTTPRequest::enter(int newState) {
    state = newState;
    closeDialog();
    switch (newState) {
    case EXCHANGE:
        if (!connection) {
            if (responseCode == 0)
                responseCode = 404;
            return enter(FAILED);
        }
        if (waitDialog.length() > 0) {
            dialog = panel->showMsgBox(this, waitDialog, nullptr);
            if (!dialog)
                logError(String(u"UIHTTPRequest: no message box ") + waitDialog);
        }
        // Set before the thread starts, so that cancel and setTimeouts treat the connection as in
        // use from the beginning.
        busy = true;
        exchange = new Exchange(connection, getKey(), answerLimit);
        worker = new Thread(exchange, String(u"UIHTTPRequest"));
        worker->start();
        return 0;
    case FAILED: {
        if (waitDialog.length() > 0) {
            const String name = waitDialog + u"_ERROR";
            dialog = panel->showMsgBox(this, name, nullptr);
            if (dialog) {
                if (Label* label = dynamic_cast<Label*>(dialog->findChild(String(u"LBL_ERROR_MSG")))) {
                    const String text = String(u"(") + number(responseCode) + u")";
                    label->setText(&text, nullptr);
                }
                dialog->layout(-1, -1);
                dialog->repaint();
                // The command stays alive behind the error box. Without a box the caller gets -1
                // right away, below.
                return 0;
            }
            logError(String(u"UIHTTPRequest: no message box ") + name);
        }
        complete(-1, nullptr);
        return 1;
    }
    case SUCCEEDED: {
        // Detached before completing, because the caller owns the connection from then on and the
        // destructor must not delete it.
        HttpURLConnection* open = connection;
        connection = nullptr;
        complete(1, open);
        return 1;
    }
    default:
        return 0;
    }
}

int UIHTTPRequest::outcome(int code) {
    busy = false;
    joinExchange();
    // A cancel wins over the code: a 200 that arrives after it is dropped and the caller still
    // gets 0.
    if (cancelled) {
        delete connection;
        connection = nullptr;
        complete(0, nullptr);
        return 1;
    }
    logError(String(u"UIHTTPRequest: received answer code ") + number(code));
    responseCode = code == 0 ? 404 : code;
    // A 3xx that reaches here was not followed and has no body: only 2xx is an answer.
    if (responseCode >= 200 && responseCode <= 299)
        return enter(SUCCEEDED);
    delete connection;
    connection = nullptr;
    return enter(FAILED);
}

int UIHTTPRequest::cancel() {
    cancelled = true;
    closeDialog();
    if (busy) {
        // Closing the connection wakes the exchange; its outcome ends the command.
        connection->abort();
        return 0;
    }
    if (connection)
        connection->abort();
    complete(0, nullptr);
    return 1;
}

void UIHTTPRequest::complete(int status, Object* result) {
    Request* r = caller;
    // Cleared first, so a second call, such as the destructor's with -1, does nothing.
    caller = nullptr;
    if (!r)
        return;
    if (!r->isProcessed())
        r->setProcessed(status, result);
    r->release();
}
