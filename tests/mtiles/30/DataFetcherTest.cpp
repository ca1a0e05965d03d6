// test-labels: threads
// The download pool against the scripted HTTP peer: workers, duplicates, retries of reported failures on the test
// clock, the drop after the last attempt, and a shutdown that ends every worker.
#include "mbase/GlobalContext.h"
#include "mbase/Memory.h"
#include "mbase/Thread.h"
#include "mnet/NetTestSupport.h"
#include "mtiles/30/DataFetcher.h"
#include "mtiles/30/DataFetcherListener.h"
#include "mutil/Trigger.h"
#include "platform/os/Clock.h"
#include "support/HttpPeer.h"
#include "support/TestClockDriver.h"
#include "support/RunningThreads.h"
#include "support/Within.h"

#include <atomic>
#include <thread>
#include <mutex>
#include <vector>

namespace {

// Records each outcome with the name of the thread that reported it.
class Outcomes : public DataFetcherListener {
public:
    void fetched(int code, int value) override {
        Thread* t = Thread::currentThread();
        std::lock_guard<std::mutex> g(lock);
        codes.push_back(code);
        values.push_back(value);
        threads.push_back(t ? narrow(t->getName()) : std::string("?"));
    }
    size_t count() {
        std::lock_guard<std::mutex> g(lock);
        return codes.size();
    }
    std::vector<int> allCodes() {
        std::lock_guard<std::mutex> g(lock);
        return codes;
    }
    std::vector<int> allValues() {
        std::lock_guard<std::mutex> g(lock);
        return values;
    }
    std::vector<std::string> allThreads() {
        std::lock_guard<std::mutex> g(lock);
        return threads;
    }

private:
    std::mutex lock;
    std::vector<int> codes, values;
    std::vector<std::string> threads;
};

// A body of n bytes that differs from path to path.
std::string bodyFor(const std::string& path, size_t n) {
    std::string body;
    while (body.size() < n)
        body += path + ";";
    body.resize(n);
    return body;
}

std::string ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

class DataFetcherTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        plat::TestClock::set(1700000000000LL, 1000);
    }
    void TearDown() override {
        DataFetcher::shutdownInstance();
        plat::TestClock::clear();
        NetTest::TearDown();
    }

    String url(const HttpPeer& peer, const std::string& path) {
        return String(("http://127.0.0.1:" + std::to_string(peer.port()) + path).c_str());
    }

    // Moves the test clock past the retry delay and fires the pool as its trigger would.
    void nextRetry(DataFetcher* fetcher) {
        plat::TestClock::advance(DataFetcher::RETRY_DELAY);
        fetcher->onTrigger();
    }
};

TEST_F(DataFetcherTest, ThreeWorkersFetchEveryUrlIntoItsHolder) {
    HttpPeer peer([](const std::string& request) { return ok(bodyFor(HttpPeer::target(request), 5000)); });
    DataFetcher* fetcher = DataFetcher::getInstance();
    EXPECT_EQ(DataFetcher::getInstance(), fetcher);
    Outcomes outcomes;
    const int n = 6;
    unsigned char* holders[n] = {};
    fetcher->start(nullptr);
    for (int i = 0; i < n; ++i)
        fetcher->enqueue(url(peer, "/t" + std::to_string(i)), &holders[i], &outcomes);
    ASSERT_TRUE(within5s([&] { return outcomes.count() == n; }));
    for (int code : outcomes.allCodes())
        EXPECT_EQ(code, DataFetcherListener::DONE);
    for (int value : outcomes.allValues())
        EXPECT_EQ(value, 5000);
    for (const std::string& name : outcomes.allThreads())
        EXPECT_TRUE(name == "DataFetcherThread 1" || name == "DataFetcherThread 2" || name == "DataFetcherThread 3")
            << name;
    for (int i = 0; i < n; ++i) {
        ASSERT_NE(holders[i], nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(holders[i]), 5000), bodyFor("/t" + std::to_string(i), 5000));
        mbaseFree(holders[i]);
    }
    EXPECT_EQ(fetcher->pendingCount(), 0);
    EXPECT_DOUBLE_EQ(fetcher->progress(), 1.0);
}

TEST_F(DataFetcherTest, UrlWaitingOrRunningGetsCodeOne) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\n") + bodyFor("x", 150); });
    peer.holdAfterAnswer(true);
    DataFetcher* fetcher = DataFetcher::getInstance();
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->enqueue(url(peer, "/a"), &holder, &outcomes);
    fetcher->enqueue(url(peer, "/a"), &holder, &outcomes);  // waiting
    ASSERT_EQ(outcomes.count(), 1u);
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::ALREADY_QUEUED);
    EXPECT_EQ(outcomes.allValues()[0], -1);
    EXPECT_EQ(fetcher->pendingCount(), 1);
    fetcher->start(nullptr);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    fetcher->enqueue(url(peer, "/a"), &holder, &outcomes);  // running: the body is not complete yet
    ASSERT_EQ(outcomes.count(), 2u);
    EXPECT_EQ(outcomes.allCodes()[1], DataFetcherListener::ALREADY_QUEUED);
    peer.release();
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 3; }));
    EXPECT_EQ(outcomes.allCodes()[2], DataFetcherListener::DONE);
    EXPECT_EQ(outcomes.allValues()[2], 150);
    mbaseFree(holder);
}

TEST_F(DataFetcherTest, ReportedFailureIsRetriedAfterTheDelayOnTheTestClock) {
    std::atomic<int> served{0};
    HttpPeer peer([&](const std::string&) { return ++served == 1 ? ok("TILE FAIL") : ok(bodyFor("tile", 300)); });
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setWorkerCount(1);
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/r"), &holder, &outcomes);
    ASSERT_TRUE(within5s([&] { return logText().find("SERVER REPLY: TILE FAIL") != std::string::npos; }));
    ASSERT_TRUE(within5s([&] { return fetcher->pendingCount() == 1; }));
    EXPECT_EQ(holder, nullptr);
    plat::TestClock::advance(DataFetcher::RETRY_DELAY - 1);
    fetcher->onTrigger();
    EXPECT_EQ(fetcher->pendingCount(), 1);
    EXPECT_EQ(outcomes.count(), 0u);
    plat::TestClock::advance(1);
    fetcher->onTrigger();
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 1; }));
    EXPECT_EQ(served.load(), 2);
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::DONE);
    EXPECT_EQ(outcomes.allValues()[0], 300);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(holder), 300), bodyFor("tile", 300));
    mbaseFree(holder);
}

TEST_F(DataFetcherTest, ShortAnswerAfterTheLastAttemptEndsTheJobAsFailed) {
    HttpPeer peer([](const std::string&) { return ok("FAIL"); });
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setWorkerCount(1);
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    String u = url(peer, "/never");
    fetcher->enqueue(u, &holder, &outcomes);
    for (size_t attempt = 1; attempt < DataFetcher::MAX_ATTEMPTS; ++attempt) {
        ASSERT_TRUE(within5s([&] { return peer.requests().size() == attempt && fetcher->pendingCount() == 1; }));
        nextRetry(fetcher);
    }
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 1; }));
    EXPECT_EQ(peer.requests().size(), size_t(DataFetcher::MAX_ATTEMPTS));
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::FAILED);
    EXPECT_EQ(outcomes.allValues()[0], 0);
    EXPECT_EQ(holder, nullptr);
    std::string log = logText();
    EXPECT_EQ(occurrences(log, "SERVER REPLY: FAIL"), size_t(DataFetcher::MAX_ATTEMPTS - 1));
    EXPECT_NE(log.find("Tile fetching failed after 9 attemps => drop Tile: " + narrow(u)), std::string::npos);
    EXPECT_EQ(fetcher->pendingCount(), 0);
}

TEST_F(DataFetcherTest, ShortAnswerWithoutFailIsTheAnswer) {
    HttpPeer peer([](const std::string&) { return ok("OK"); });
    DataFetcher* fetcher = DataFetcher::getInstance();
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/short"), &holder, &outcomes);
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 1; }));
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::DONE);
    EXPECT_EQ(outcomes.allValues()[0], 2);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(holder), 2), "OK");
    EXPECT_NE(logText().find("SERVER REPLY: OK"), std::string::npos);
    mbaseFree(holder);
}

TEST_F(DataFetcherTest, ErrorsEndTheJobAsFailedWithoutBytes) {
    HttpPeer peer([](const std::string& request) {
        return HttpPeer::target(request) == "/missing" ? std::string("HTTP/1.0 404 Not Found\r\n\r\n" + bodyFor("n", 200))
                                                       : std::string("HTTP/1.0 200 OK\r\nContent-Length: 500\r\n\r\nshort");
    });
    DataFetcher* fetcher = DataFetcher::getInstance();
    Outcomes outcomes;
    unsigned char* holders[3] = {};
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/missing"), &holders[0], &outcomes);
    fetcher->enqueue(url(peer, "/cut"), &holders[1], &outcomes);
    fetcher->enqueue(String("no url at all"), &holders[2], &outcomes);
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 3; }));
    for (int code : outcomes.allCodes())
        EXPECT_EQ(code, DataFetcherListener::FAILED);
    for (unsigned char* h : holders)
        EXPECT_EQ(h, nullptr);
}

// A server trickling its body, each byte well within the read time-out, holds a worker no longer than the exchange
// time-out (the default, on the test clock): the job ends as failed.
TEST_F(DataFetcherTest, ATricklingDownloadEndsAtTheExchangeTimeout) {
    HttpPeer peer([](const std::string&) { return ok(bodyFor("slow", 2000)); });
    peer.trickle(20, HttpPeer::HEAD);
    DataFetcher* fetcher = DataFetcher::getInstance();
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/slow"), &holder, &outcomes);
    {
        TestClockDriver driver(1000, 5);
        ASSERT_TRUE(within5s([&] { return outcomes.count() == 1; }));
    }
    peer.release();
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::FAILED);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(DataFetcherTest, ProgressAndItsReset) {
    HttpPeer peer([](const std::string&) { return ok(bodyFor("p", 200)); });
    DataFetcher* fetcher = DataFetcher::getInstance();
    EXPECT_DOUBLE_EQ(fetcher->progress(), 1.0);
    unsigned char* holders[4] = {};
    for (int i = 0; i < 4; ++i)
        fetcher->enqueue(url(peer, "/p" + std::to_string(i)), &holders[i], nullptr);
    EXPECT_EQ(fetcher->pendingCount(), 4);
    EXPECT_DOUBLE_EQ(fetcher->progress(), 0.0);
    fetcher->resetProgress();
    EXPECT_EQ(fetcher->pendingCount(), 0);
    EXPECT_DOUBLE_EQ(fetcher->progress(), 1.0);
    Outcomes outcomes;
    fetcher->enqueue(url(peer, "/again"), &holders[0], &outcomes);
    EXPECT_DOUBLE_EQ(fetcher->progress(), 0.0);
    fetcher->start(nullptr);
    ASSERT_TRUE(within5s([&] { return outcomes.count() == 1; }));
    EXPECT_DOUBLE_EQ(fetcher->progress(), 1.0);
    mbaseFree(holders[0]);
}

TEST_F(DataFetcherTest, ShutdownEndsEveryWorkerEvenOneInAStalledDownload) {
    // A worker reading from a silent server is waited for until its read gives up; it is never deleted while it
    // still runs. The real clock runs here, so a bounded wait for the worker would run out.
    plat::TestClock::clear();
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\npartial"); });
    peer.holdAfterAnswer(true);
    Trigger trigger(5, String("Fetch"));
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setTimeouts(1000, 300);
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(&trigger);
    EXPECT_EQ(fetcher->theTrigger, &trigger);
    fetcher->enqueue(url(peer, "/stalled"), &holder, &outcomes);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    // Never started: deleted with the pool.
    fetcher->enqueue(String("http://127.0.0.1:1/waiting"), &holder, nullptr);
    DataFetcher::shutdownInstance();
    EXPECT_EQ(GlobalContext::getObject(String(DataFetcher::REGISTRY_NAME)), nullptr);
    ASSERT_EQ(outcomes.count(), 1u);
    EXPECT_EQ(outcomes.allCodes()[0], DataFetcherListener::FAILED);
    EXPECT_EQ(holder, nullptr);
}

// Before the mend a shutdown waited without limit for a worker reading from a server that never answers (no read
// time-out): here it waited for as long as the test peer held the connection.
TEST_F(DataFetcherTest, ShutdownGivesUpOnAWorkerThatDoesNotEndAndKeepsThePoolForIt) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\npartial"); });
    peer.holdAfterAnswer(true);
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setTimeouts(1000, 0);
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/silent"), &holder, &outcomes);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        DataFetcher::shutdownInstance();
        returned = true;
    });
    // The stop's wait runs on the clock the test drives; the peer still holds the connection meanwhile.
    EXPECT_TRUE(within5s([&] {
        plat::TestClock::advance(200);
        return returned.load();
    }));
    stopper.join();
    EXPECT_EQ(GlobalContext::getObject(String(DataFetcher::REGISTRY_NAME)), nullptr);
    EXPECT_TRUE(fetcher->hasLeftWorkers());
    EXPECT_EQ(occurrences(logText(), "DataFetcher: worker did not stop"), 1u);
    // Once the server lets go the worker ends its job, telling nobody: the caller may be gone by then.
    peer.release();
    delete fetcher;
    EXPECT_EQ(outcomes.count(), 0u);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(occurrences(logText(), "deleted while its worker still runs"), 0u);
}

// A pool deleted while a worker still reads from a silent server (no read time-out) leaves that worker running.
// Once the server lets go the worker ends its job without touching the deleted pool, tells nobody, and ends,
// freeing the job and itself (the sanitizers see both).
TEST_F(DataFetcherTest, AWorkerLeftByADeletedPoolEndsAloneOnceTheServerLetsGo) {
    HttpPeer peer([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\npartial"); });
    peer.holdAfterAnswer(true);
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setWorkerCount(1);
    fetcher->setTimeouts(1000, 0);
    Outcomes outcomes;
    unsigned char* holder = nullptr;
    fetcher->start(nullptr);
    fetcher->enqueue(url(peer, "/silent"), &holder, &outcomes);
    ASSERT_TRUE(within5s([&] { return peer.requests().size() == 1; }));
    GlobalContext::removeObject(String(DataFetcher::REGISTRY_NAME), false);
    std::atomic<bool> deleted{false};
    std::thread deleter([&] {
        delete fetcher;
        deleted = true;
    });
    // The stop's waits run on the clock the test drives; the peer still holds the connection meanwhile.
    EXPECT_TRUE(within5s([&] {
        plat::TestClock::advance(200);
        return deleted.load();
    }));
    deleter.join();
    EXPECT_EQ(occurrences(logText(), "DataFetcher: deleted while its worker still runs: DataFetcherThread 1"), 1u);
    peer.release();
    ASSERT_TRUE(within5s([] { return runningThreadsNamed("DataFetcherThread 1") == 0; }));
    EXPECT_NE(logText().find("SERVER REPLY: partial"), std::string::npos) << "the worker read the answer";
    EXPECT_EQ(outcomes.count(), 0u);
    EXPECT_EQ(holder, nullptr);
}

TEST_F(DataFetcherTest, ShutdownInstanceWithoutAnInstanceDoesNothing) {
    DataFetcher::shutdownInstance();
    EXPECT_EQ(GlobalContext::getObject(String(DataFetcher::REGISTRY_NAME)), nullptr);
}

TEST_F(DataFetcherTest, IdleWorkersStopAtOnce) {
    DataFetcher* fetcher = DataFetcher::getInstance();
    fetcher->setWorkerCount(0);  // ignored
    fetcher->start(nullptr);
    fetcher->onTrigger();        // nothing pending: nothing to wake
    fetcher->shutdown();
    delete fetcher;
    EXPECT_EQ(GlobalContext::getObject(String(DataFetcher::REGISTRY_NAME)), nullptr);
}
