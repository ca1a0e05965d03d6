// test-labels: threads
// The connection manager's status changes come from the phone's side, another thread than the UI thread: every
// change reaches the request's window through the queue while the UI thread queries the status.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/phone/ConnectionManager.h"
#include "platform/ui/WindowSystem.h"
#include "support/DeviceRootScope.h"
#include "support/Within.h"

using namespace plat;

namespace {

std::vector<uint32_t> statusesSeen;

MWORD frameProc(WindowHandle w, uint32_t m, MUWORD wp, MWORD lp)
{
    if (m != MSG_CONNECTION_STATUS)
        return defaultWindowProc(w, m, wp, lp);
    uint32_t status = 0;
    if (connStatus((ConnectionHandle)lp, status) == 0)
        statusesSeen.push_back(status);
    return 0;
}

}  // namespace

TEST(ConnectionManagerThreads, StatusChangesFromAnotherThreadReachTheWindowInOrder) {
    DeviceRootScope root;
    resetWindowSystem();
    ConnectionScript::reset();
    statusesSeen.clear();
    claimUIThread();
    WindowClass cls;
    cls.name = u"ConnThreadsFrame";
    cls.proc = frameProc;
    ASSERT_TRUE(registerWindowClass(cls));
    WindowHandle frame = createWindow(u"ConnThreadsFrame", u"", 0, 0, 0, 10, 10, 0, 0);
    ConnectionRequest r;
    ASSERT_EQ(0, connMapUrl(u"http://maps.example", r.destination));
    r.window = frame;
    r.message = MSG_CONNECTION_STATUS;
    ConnectionHandle h = 0;
    ASSERT_EQ(0, connEstablish(r, h));
    pumpUntilIdle();
    ASSERT_EQ((std::vector<uint32_t>{CONN_STATUS_CONNECTED}), statusesSeen);

    // Each change waits until the window has seen the one before, as a phone's changes are far apart.
    const std::vector<uint32_t> sequence = {CONN_STATUS_DISCONNECTED, CONN_STATUS_WAITING_FOR_PATH,
                                            CONN_STATUS_CONNECTED, CONN_STATUS_FAILED};
    std::atomic<size_t> seen{1};
    std::atomic<bool> stop{false};
    std::thread phone([&] {
        for (size_t i = 0; i < sequence.size() && !stop; i++) {
            ConnectionScript::setStatus(sequence[i]);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (seen.load() < i + 2 && !stop && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_TRUE(within5s([&] {
        pumpUntilIdle();
        seen = statusesSeen.size();
        return statusesSeen.size() == sequence.size() + 1;
    }));
    stop = true;
    phone.join();
    EXPECT_EQ((std::vector<uint32_t>{0x10, 0x20, 0x25, 0x10, 0x21}), statusesSeen);
    EXPECT_EQ(0, connRelease(h, -1));
    ConnectionScript::reset();
    resetWindowSystem();
}
