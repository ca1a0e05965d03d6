// The emulated connection manager: addresses to networks, establishing as the device description says, status
// notifications to the request's window, scripted statuses and failures, release.
#include <gtest/gtest.h>

#include <vector>

#include "platform/phone/ConnectionManager.h"
#include "platform/ui/WindowSystem.h"
#include "support/DeviceRootScope.h"

using namespace plat;

namespace {

// Drives the connection manager with a real window as the receiver of its notices. A request names
// the fixture's frame, connEstablish queues a status message for it, pump() dispatches the queue,
// and noticeProc stores the message in the global notices, which the tests compare with what
// connStatus answers. ConnectionScript plays the phone's side: it sets statuses and results and
// records what was established and released. Window system, script and notices outlive a single
// test, so the fixture resets them before each one, and a notice shows up only after a pump().
struct Notice {
    uint32_t message;
    MUWORD wParam;
    MWORD lParam;
};
// Global because noticeProc is a plain function without access to the fixture. Tests that count
// from a later point clear it themselves.
std::vector<Notice> notices;

MWORD noticeProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (m == MSG_CONNECTION_STATUS)
        notices.push_back({m, wp, lp});
    return defaultWindowProc(w, m, wp, lp);
}

class ConnectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetWindowSystem();
        ConnectionScript::reset();
        notices.clear();
        WindowClass cls;
        cls.name = u"ConnFrame";
        cls.proc = noticeProc;
        ASSERT_TRUE(registerWindowClass(cls));
        frame = createWindow(u"ConnFrame", u"", 0, 0, 0, 10, 10, 0, 0);
        ASSERT_NE(0u, frame);
    }
    void TearDown() override {
        ConnectionScript::reset();
        resetWindowSystem();
    }
    // Takes messages off the queue until none is left and does not wait for more, so it also
    // returns in tests that expect no notice.
    void pump() {
        Message m;
        while (peekMessage(m, 0, PEEK_REMOVE))
            dispatchMessage(m);
    }
    // The request a client makes for its server: to the destination of the address, through the proxies,
    // user-interactive, with the window and message for its notifications.
    ConnectionRequest request(const MCHAR* url) {
        ConnectionRequest r;
        // EXPECT and not ASSERT, because ASSERT's bare return does not compile in a function that
        // returns a value.
        EXPECT_EQ(0, connMapUrl(url, r.destination));
        r.params = CONN_PARAM_DESTINATION;
        r.flags = CONN_FLAG_PROXY_HTTP | CONN_FLAG_PROXY_WAP;
        r.priority = CONN_PRIORITY_USER_INTERACTIVE;
        r.window = frame;
        r.message = MSG_CONNECTION_STATUS;
        return r;
    }
    uint32_t status(ConnectionHandle h) {
        // A start value that no test expects, so a query that answers 0 without setting s cannot
        // pass for a right status.
        uint32_t s = 0xFFFF;
        EXPECT_EQ(0, connStatus(h, s));
        return s;
    }

    DeviceRootScope root;
    WindowHandle frame = 0;
};

}  // namespace

TEST_F(ConnectionManagerTest, MessageNumberStaysOutOfTheApplicationsRange) {
    // In the Windows message scheme 0x8000 to 0xBFFF is left to applications, so a number from
    // 0xC000 up cannot collide with a program's own message.
    EXPECT_GE(MSG_CONNECTION_STATUS, 0xC000u);
}

TEST_F(ConnectionManagerTest, AddressesMapToTheInternetAndAnEmptyOneIsRefused) {
    NetworkId id;
    EXPECT_EQ(0, connMapUrl(u"http://maps.example:8080/x", id));
    EXPECT_TRUE(id == NETWORK_INTERNET);
    EXPECT_EQ(CONN_E_INVALID_ARG, connMapUrl(u"", id));
    EXPECT_EQ(CONN_E_INVALID_ARG, connMapUrl(nullptr, id));
}

// A missing description and a commented-out setting both leave the connection coming up. The row
// "down" also shows that blanks around the equals sign are accepted.
TEST_F(ConnectionManagerTest, ComesUpAsTheDeviceDescriptionSays) {
    struct Row {
        const char* name;
        const char* deviceIni;  // nullptr: no description
        uint32_t status;
    };
    const Row rows[] = {
        {"no description", nullptr, CONN_STATUS_CONNECTED},
        {"up", "screenWidth=240\ndataConnection=up\n", CONN_STATUS_CONNECTED},
        {"down", "dataConnection = down\n", CONN_STATUS_NO_PATH},
        {"commented out", "# dataConnection=down\n", CONN_STATUS_CONNECTED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // SetUp runs once for the whole table, so each row resets script and notices itself;
        // otherwise the count of 1 below would include earlier rows.
        ConnectionScript::reset();
        notices.clear();
        // A root for this row alone, so the device.ini of one row is not the description the next
        // one reads.
        DeviceRootScope device;
        if (row.deviceIni)
            device.write("device.ini", row.deviceIni);
        ConnectionHandle h = 0;
        ASSERT_EQ(0, connEstablish(request(u"http://maps.example"), h));
        EXPECT_TRUE(notices.empty()) << "posted, not sent";
        pump();
        ASSERT_EQ(1u, notices.size());
        // The notice carries the connection's handle in lParam; the status is then asked for with
        // that handle.
        EXPECT_EQ((MWORD)h, notices[0].lParam);
        EXPECT_EQ(row.status, status(h));
    }
}

TEST_F(ConnectionManagerTest, RecordsTheRequestAsGiven) {
    ConnectionRequest r = request(u"http://maps.example");
    r.messageParam = 7;
    ConnectionHandle h = 0;
    ASSERT_EQ(0, connEstablish(r, h));
    std::vector<ConnectionRequest> got = ConnectionScript::established();
    ASSERT_EQ(1u, got.size());
    // Numbers are written out, so a changed constant fails here: the two proxy flags of request()
    // give 3, and its user-interactive priority is 0x8000.
    EXPECT_EQ(3u, got[0].flags);
    EXPECT_EQ(0x8000u, got[0].priority);
    EXPECT_EQ(frame, got[0].window);
    EXPECT_TRUE(got[0].destination == NETWORK_INTERNET);
    pump();
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(7u, notices[0].wParam);

    // A copy of the request just accepted, so the refusal can only come from its size, which
    // request() leaves at its default.
    ConnectionRequest wrongSize = r;
    wrongSize.size = 60;
    EXPECT_EQ(CONN_E_INVALID_ARG, connEstablish(wrongSize, h));
}

TEST_F(ConnectionManagerTest, ScriptedStatusSequenceReachesTheWindowEachTime) {
    ConnectionHandle h = 0;
    ASSERT_EQ(0, connEstablish(request(u"http://maps.example"), h));
    pump();
    // Drops the notice of establishing, so the 4 counted below come from the four setStatus calls
    // alone.
    notices.clear();
    std::vector<uint32_t> seen;
    for (uint32_t s : {CONN_STATUS_DISCONNECTED, CONN_STATUS_CONNECTED, CONN_STATUS_WAITING_FOR_PATH,
                       CONN_STATUS_FAILED}) {
        ConnectionScript::setStatus(s);
        pump();
        seen.push_back(status(h));
    }
    EXPECT_EQ(4u, notices.size());
    EXPECT_EQ((std::vector<uint32_t>{0x20, 0x10, 0x25, 0x21}), seen);
}

TEST_F(ConnectionManagerTest, ScriptedFailuresOfEstablishAndQuery) {
    ConnectionScript::setEstablishResult(CONN_E_FAILED);
    ConnectionHandle h = 0;
    EXPECT_EQ(CONN_E_FAILED, connEstablish(request(u"http://maps.example"), h));
    // Without pumping, a wrongly posted notice would still sit in the queue and the empty list
    // would prove nothing.
    pump();
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(ConnectionScript::established().empty());

    // Set back by hand, because the query below needs a live handle to show that its failure is
    // the scripted one.
    ConnectionScript::setEstablishResult(0);
    ASSERT_EQ(0, connEstablish(request(u"http://maps.example"), h));
    ConnectionScript::setStatusResult(CONN_E_FAILED);
    uint32_t s = 0;
    EXPECT_EQ(CONN_E_FAILED, connStatus(h, s));
}

TEST_F(ConnectionManagerTest, ReleaseEndsTheConnectionAndItsNotifications) {
    ConnectionHandle a = 0, b = 0;
    ASSERT_EQ(0, connEstablish(request(u"http://maps.example"), a));
    ASSERT_EQ(0, connEstablish(request(u"http://maps.example"), b));
    EXPECT_NE(a, b);
    pump();
    notices.clear();
    EXPECT_EQ(0, connRelease(a, -1));
    EXPECT_EQ(CONN_E_INVALID_HANDLE, connRelease(a, -1));
    ConnectionScript::setStatus(CONN_STATUS_DISCONNECTED);
    pump();
    // Two connections were up and one status was set: a single notice with b's handle shows that a
    // is silent and that its release did not take b along.
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ((MWORD)b, notices[0].lParam);
    uint32_t s = 0;
    EXPECT_EQ(CONN_E_INVALID_HANDLE, connStatus(a, s));
    // The second connRelease(a) was refused and leaves no record, so there is one entry, with the
    // -1 passed to the first call.
    ASSERT_EQ(1u, ConnectionScript::released().size());
    EXPECT_EQ(a, ConnectionScript::released()[0].first);
    EXPECT_EQ(-1, ConnectionScript::released()[0].second);
}
