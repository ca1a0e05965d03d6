// test-labels: threads
// The client version check against the scripted map service: each answer lets the connection go on or refuses it
// with the skin's text for the user.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "maplet/SessionHolder.h"
#include "pelox/UCComponent.h"
#include "support/AnswerRecords.h"
#include "support/ThreadGate.h"
#include "support/Within.h"
#include "PeloxFixture.h"

namespace {

namespace ar = answerrecords;

// Follows a connection's update check from the request to the verdict, with a scripted map service
// giving the answer. A test opens the client panel, starts the service, makes the client and
// connects it; the connect request then either goes on as the authentication call or ends with a
// status, a state and a text. The later tests withhold or delay the answer and cancel, repeat or
// delete the check meanwhile, so they wait for the call to arrive before they act. In a scripted
// answer each flag says whether its field is present, so a value of 0 and a missing field stay
// different cases.
ar::UpdateCheck answer(bool hasError, int error, bool hasAvailable, int available, bool hasOptional, int optional,
                       bool hasMessage, const std::u16string& message)
{
    ar::UpdateCheck a;
    a.hasErrorCode = hasError;
    a.errorCode = error;
    a.hasUpdateAvailable = hasAvailable;
    a.updateAvailable = available;
    a.hasOptional = hasOptional;
    a.optional = optional;
    a.hasMessage = hasMessage;
    a.message = message;
    return a;
}

// One answer with its outcome. The user's text is compared only for a refusal, so it is left empty
// in rows that go on.
struct CheckRow {
    const char* name;
    ar::UpdateCheck answer;
    bool goesOn;
    // The refusal's text for the user, the component's message and its update information.
    std::u16string userText;
    std::u16string message;
    std::u16string updateInfo;
};

class UpdateCheckTest : public PeloxFixture, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(UpdateCheckTest, AnswerGoesOnOrRefuses)
{
    const CheckRow& row = GetParam();
    // Set before the client connects, because the check is the first call the connection makes.
    service.updateCheck = row.answer;
    openClientPanel();
    startService();
    makeClient();
    connectClient();
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    // The state is polled because it may follow shortly after the request is marked processed. The
    // check is call 0 and the authentication call 1, hence the size test before the index.
    if (row.goesOn) {
        // The connection request went on as the authentication request.
        ASSERT_TRUE(within5s([&] { return states.saw(PeloxClient::STATE_CONNECTED); }));
        EXPECT_EQ(0, connectRequest->status);
        ASSERT_GE(service.calls().size(), 2u);
        EXPECT_TRUE(service.calls()[1].authentication);
    } else {
        // Exactly one call means the authentication was never sent after the refusal.
        EXPECT_EQ(-1, connectRequest->status);
        EXPECT_EQ(PeloxClient::STATE_REFUSED, client->getState());
        EXPECT_EQ(row.userText, std::u16string(client->getStatusText().c_str()));
        EXPECT_EQ(1u, service.calls().size());
    }
    // Both texts are checked whichever way the row went, since an optional update lets the
    // connection go on and still has something to tell.
    EXPECT_EQ(row.message, std::u16string(check->getMessage().c_str()));
    EXPECT_EQ(row.updateInfo, std::u16string(check->getUpdateInfo().c_str()));
}

// Error code 0 with nothing else counts as a mandatory update: a missing availability flag is not
// read as "none". A missing error code ends just like code 7. For an optional update the service's
// message follows the skin's line after a line break, giving "New version\nFaster maps", and the
// break stays when there is no message.
INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateCheckTest,
    ::testing::Values(
        CheckRow{"MostRecent", answer(true, 0, true, 0, false, 0, false, u""), true, u"", u"Most recent", u""},
        CheckRow{"OptionalUpdate", answer(true, 0, true, 1, true, 1, true, u"Faster maps"), true, u"",
                 u"New version\nFaster maps", u"New version\nFaster maps"},
        CheckRow{"OptionalWithoutMessageKeepsTheLineBreak", answer(true, 0, true, 1, true, 1, false, u""), true, u"",
                 u"New version\n", u"New version\n"},
        CheckRow{"OnlyErrorCodeIsAMandatoryUpdate", answer(true, 0, false, 0, false, 0, false, u""), false,
                 u"Out of date", u"Out of date", u"Out of date"},
        CheckRow{"MandatoryUpdate", answer(true, 0, true, 1, true, 0, true, u"x"), false, u"Out of date",
                 u"Out of date", u"Out of date"},
        CheckRow{"NoErrorCodeIsAnError", answer(false, 0, true, 0, false, 0, false, u""), false, u"Check failed",
                 u"No check", u""},
        CheckRow{"AnErrorCode", answer(true, 7, true, 0, false, 0, false, u""), false, u"Check failed", u"No check",
                 u""}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return info.param.name; });

class UCComponentTest : public PeloxFixture {};

TEST_F(UCComponentTest, AnUnusableAnswerRefuses)
{
    openClientPanel();
    startService();
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.response = ar::updateCheckResponse(ar::UpdateCheck());
        // The body is filled in properly, so it is this flag alone that makes the answer unusable.
        // The outcome equals that of an answer with an error code.
        r.serviceFound = false;
        return r;
    });
    makeClient();
    connectClient();
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    EXPECT_EQ(-1, connectRequest->status);
    EXPECT_EQ(PeloxClient::STATE_REFUSED, client->getState());
    EXPECT_EQ(u"Check failed", std::u16string(client->getStatusText().c_str()));
    EXPECT_EQ(u"No check", std::u16string(check->getMessage().c_str()));
}

TEST_F(UCComponentTest, ADroppedCheckFailsTheConnection)
{
    openClientPanel();
    startService();
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        // The service gives no answer at all, which must be told apart from a refusal: the status
        // is STATUS_NOT_SENT instead of -1, and the client ends in a state of its own.
        r.kind = mapservice::Reply::DROP;
        return r;
    });
    makeClient();
    connectClient();
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    EXPECT_EQ(PeloxClient::STATUS_NOT_SENT, connectRequest->status);
    // Polled because the state may change a little after the request has been marked processed.
    EXPECT_TRUE(within5s([&] { return client->getState() == PeloxClient::STATE_UPDATE_CHECK_FAILED; }));
    EXPECT_EQ(u"No update information available", std::u16string(check->getMessage().c_str()));
}

TEST_F(UCComponentTest, CancelEndsTheCheckBefore)
{
    openClientPanel();
    startService();
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        // With no answer coming, both checks stay pending, so nothing but cancel() can end the
        // first request.
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    makeClient();
    connectClient();
    Request* second = new Request();
    check->check(client, second);
    // Both calls must have reached the service before cancel(), and sending the second must not by
    // itself have ended the first.
    ASSERT_TRUE(service.waitCalls(2, 5000));
    EXPECT_FALSE(connectRequest->isProcessed());
    check->cancel();
    ASSERT_TRUE(connectRequest->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, connectRequest->status);
    // cancel() has ended only the connection's request. The second is still open, so the test
    // finishes it by hand and then gives up its own reference.
    EXPECT_FALSE(second->isProcessed());
    second->setProcessed(-1, nullptr);
    second->release();
}

TEST_F(UCComponentTest, ACheckThatGoesEndsItsConnection)
{
    openClientPanel();
    startService();
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion", [](const mapservice::GenericCall&) {
        mapservice::Reply r;
        r.kind = mapservice::Reply::SILENT;
        return r;
    });
    makeClient();
    connectClient();
    ASSERT_TRUE(service.waitCalls(1, 5000));
    delete check;
    // Cleared so that nothing running after the test body uses or frees the deleted component.
    check = nullptr;
    // There is no waiting here: the destructor itself has to end the pending request before delete
    // returns.
    ASSERT_TRUE(connectRequest->isProcessed());
    EXPECT_EQ(ServiceRequestHandler::STATUS_CANCELLED, connectRequest->status);
}

TEST_F(UCComponentTest, ACheckStillQueuedWhenTheComponentGoesLeavesWhole)
{
    openClientPanel();
    startService();
    makeClient();
    connectClient();
    ASSERT_TRUE(waitMapOpen());
    // Fills the connection while the peer is not reading, so the check made next stays in the
    // queue and has not left when its component is deleted.
    const size_t before = fillTheConnection();
    // A null request means nobody waits for the outcome; the call must still be sent.
    check->check(client, nullptr);
    delete check;
    check = nullptr;
    peer->resumeReading();
    // The one extra call is the check, queued behind the fillers. That also makes it the last one
    // recorded, which the use of back() relies on.
    ASSERT_TRUE(service.waitCalls(before + QUEUED_CALLS + 1, DRAIN_MS));
    const mapservice::GenericCall last = service.calls().back();
    EXPECT_EQ("checkPeloxMobileClientVersion", last.method);
    ASSERT_NE(nullptr, last.request());
    // Compared as a list, so the order of the fields counts as well as their values. They must
    // arrive whole although the component that supplied them is gone.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Major", "2"}, {"Minor", "1"}, {"Bugfix", "0"}, {"Build", "77"}, {"AppID", "app-9"}};
    std::vector<std::pair<std::string, std::string>> sent;
    for (const vorlinkpeer::Value& f : last.request()->fields)
        sent.emplace_back(f.name, f.text);
    EXPECT_EQ(expected, sent);
}

TEST_F(UCComponentTest, AHolderClosedWhileTheAnswerArrivesDoesNotWaitForIt)
{
    service.updateCheck = answer(true, 0, true, 0, false, 0, false, u"");
    openClientPanel();
    startService();
    makeClient();
    SessionHolder* holder = mapPanel->sessionHolder;
    std::atomic<bool> go{false};
    std::atomic<bool> closed{false};
    // The closing thread holds the protocol lock while the check's answer comes in, then closes the session,
    // which waits for the thread that delivers the answer.
    std::thread closer([&] {
        // If the thread that delivers the answer needed this lock, it would wait for this thread
        // while close() waited for it, and neither would ever end.
        holder->lock.lock();
        connectClient();
        while (!go.load())
            std::this_thread::yield();
        holder->close();
        holder->lock.unlock();
        closed = true;
    });
    // The message appears while the other thread still holds the lock, which proves that the
    // answer is handled without it. The result is only stored here, so that the thread is always
    // let go and joined first.
    const bool answered = within5s([&] { return std::u16string(check->getMessage().c_str()) == u"Most recent"; });
    go = true;
    if (!within5s([&] { return closed.load(); })) {
        std::fputs("the session's close waits for ever on its dispatch thread\n", stderr);
        // A stuck thread cannot be joined, and destroying a joinable std::thread ends the program
        // anyway. Leaving at once, without running destructors, keeps the message above as the
        // reason.
        std::_Exit(1);
    }
    closer.join();
    EXPECT_TRUE(answered);
    ASSERT_TRUE(connectRequest->waitProcessed(5000));
    // The session was closed before the connection could be completed, so the request may end with
    // any status but success.
    EXPECT_NE(0, connectRequest->status);
}

TEST_F(UCComponentTest, TheLateAnswerOfTheCheckBeforeIsNotKept)
{
    openClientPanel();
    startService();
    ThreadGate gate;
    int checks = 0;
    // The first check is answered only after the second was sent (the service answers in order); kept on a call
    // nobody listens to any more, that answer would be lost, as the leak checker tells.
    service.onCall("PeloxAuthenticationService", "checkPeloxMobileClientVersion",
                   [&](const mapservice::GenericCall&) {
                       // Only the first check is held, for at most 5 seconds; the second is
                       // answered straight away once its turn comes.
                       if (++checks == 1)
                           gate.hold(std::chrono::seconds(5));
                       mapservice::Reply r;
                       r.response = ar::updateCheckResponse(ar::UpdateCheck());
                       return r;
                   });
    makeClient();
    connectClient();
    // The first check must be at the service before the second is sent, or the held answer would
    // not be the older one.
    ASSERT_TRUE(gate.waitArrived());
    Request* second = new Request();
    check->check(client, second);
    gate.open();
    // The second check goes on as the authentication.
    ASSERT_TRUE(second->waitProcessed(5000));
    EXPECT_EQ(0, second->status);
    second->release();
}

} // namespace
