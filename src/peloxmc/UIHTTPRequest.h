// The command behind one HTTP exchange for a caller: shows a wait box meanwhile (the user may cancel), an error
// box with the answer code when the exchange fails, and completes the caller's request with the open connection.
// The exchange (connect, head and the whole body) runs on a thread of its own with time-outs and one deadline; its
// outcome comes back to the UI thread, which then reads the body from memory.
#pragma once

#include <atomic>

#include "mbase/Runnable.h"
#include "mbase/String.h"
#include "peloxmc/UIRequestCommand.h"

class HttpURLConnection;
class Thread;

class UIHTTPRequest : public UIRequestCommand {
public:
    // States.
    enum { EXCHANGE = 0, FAILED = 1, SUCCEEDED = 2, FINISHED = 3 };
    // Steps: the exchange ended (posted to the UI thread, a = the answer code), and its outcome under the locks.
    static constexpr int KIND_EXCHANGED = 3;
    static constexpr int KIND_OUTCOME = 4;
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 15000;
    static constexpr int DEFAULT_READ_TIMEOUT = 30000;
    // The whole exchange, however the peer trickles its answer; the application setting of this name (in
    // milliseconds) replaces the default at the callers.
    static constexpr int DEFAULT_EXCHANGE_TIMEOUT = 60000;
    static constexpr const MCHAR* EXCHANGE_TIMEOUT_SETTING = u"httpexchangetimeout";
    // A longer answer body is a failed exchange.
    static constexpr int MAX_ANSWER_BYTES = 1048576;

    // callerRequest (one reference taken) learns the outcome: 1 with the connection as its result (the caller then
    // owns it), 0 when the user cancelled, -1 on failure. waitDialog: skin id of the wait box (its error box adds
    // "_ERROR"); empty: no boxes.
    UIHTTPRequest(CommandPanel* panel, Request* callerRequest, const String& waitDialog);
    // Ends a running exchange and waits for its thread (bounded); deletes a connection it still holds.
    ~UIHTTPRequest() override;
    // It ends itself with the exchange's outcome.
    bool deletesItself() const override { return true; }

    // Parses url and opens its connection with the time-outs (the caller sets the method on it and calls start);
    // null when the URL cannot be parsed (logged without its query; the answer code becomes 404).
    virtual HttpURLConnection* create(const String& url);
    // Runs the exchange; the command may be gone when this returns.
    virtual void start();
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    // For the connection made by create, and the one made already unless its exchange runs.
    void setTimeouts(int connectMs, int readMs, int exchangeMs = DEFAULT_EXCHANGE_TIMEOUT);
    // A longer answer body is a failed exchange: bytes, at most MAX_ANSWER_BYTES. Before start.
    void setAnswerLimit(int bytes) { answerLimit = bytes > 0 && bytes < MAX_ANSWER_BYTES ? bytes : MAX_ANSWER_BYTES; }
    int getResponseCode() const { return responseCode; }

    UIHTTPRequest(const UIHTTPRequest&) = delete;
    UIHTTPRequest& operator=(const UIHTTPRequest&) = delete;

private:
    // The exchange on its own thread: connects, then posts the answer code to the command by its key, so that it
    // never reaches a command that is gone.
    class Exchange : public Runnable {
    public:
        Exchange(HttpURLConnection* connection, MUWORD key, int limit) : connection(connection), key(key), limit(limit) {}
        void run() override;

    private:
        HttpURLConnection* connection;
        MUWORD key;
        int limit;
    };

    // Gives the connection the command's time-outs.
    void applyTimeouts();
    int enter(int newState);
    int outcome(int code);
    int cancel();
    // Completes the caller's request and forgets it.
    void complete(int status, Object* result);
    // Waits (bounded) for the exchange's thread and frees it; false when it would not end (then it is left).
    bool joinExchange();

    String waitDialog;
    HttpURLConnection* connection = nullptr;
    int responseCode = 0;
    bool cancelled = false;
    std::atomic<bool> busy{false};
    Request* caller;
    int connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    int readTimeout = DEFAULT_READ_TIMEOUT;
    int exchangeTimeout = DEFAULT_EXCHANGE_TIMEOUT;
    int answerLimit = MAX_ANSWER_BYTES;
    Exchange* exchange = nullptr;
    Thread* worker = nullptr;
};
