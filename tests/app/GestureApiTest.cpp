// The gesture library's binding: the main window's procedure hands the library's pan and zoom messages to the
// application with their points unpacked (a zoom box however the stroke ran) and passes every other message on
// unchanged; the library's exports are found by name, started on the window and ended, and a missing library or
// export leaves the program without gestures.
#include "app/GestureApi.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "GesturePeer.h"
#include "gesture/GestureExports.h"
#include "app/PeloxMCApplication.h"
#include "mwt/SkinRP.h"
#include "platform/ui/WindowSystem.h"
#include "support/SkinAppRuntime.h"

namespace {

// The client calls the library's exports through these types: a call through any other type is undefined.
static_assert(std::is_same<GestureApi::InitFunction, GestureInitEntry>::value, "init");
static_assert(std::is_same<GestureApi::DeinitFunction, GestureDeinitEntry>::value, "deinit");
static_assert(std::is_same<GestureApi::EnableFunction, GestureEnableEntry>::value, "enable");
static_assert(std::is_same<GestureApi::RecognizeFunction, GestureRecognizeEntry>::value, "recognize");

struct Call {
    std::string what;
    std::vector<int> args;
};

// Records the gesture operations instead of handing them to a main panel.
class RecordingApp : public PeloxMCApplication {
public:
    void zoomInRect(int left, int right, int top, int bottom) override
    {
        calls.push_back({"zoom in", {left, right, top, bottom}});
    }
    void zoomOutRect(int left, int right, int top, int bottom) override
    {
        calls.push_back({"zoom out", {left, right, top, bottom}});
    }
    void panGesture(int direction, int x1, int y1, int x2, int y2) override
    {
        calls.push_back({"pan", {direction, x1, y1, x2, y2}});
    }
    std::vector<Call> calls;
};

struct Seen {
    uint32_t message;
    MUWORD wParam;
    MWORD lParam;
};

// The window's procedure before the binding's: records the gesture range and answers it with 77.
std::vector<Seen> seen;
plat::WindowProc toolkitProc = nullptr;
constexpr MWORD RECORDER_ANSWER = 77;

MWORD recorder(plat::WindowHandle window, uint32_t message, MUWORD wParam, MWORD lParam)
{
    if (message >= 1784 && message <= 1864) {
        seen.push_back({message, wParam, lParam});
        return RECORDER_ANSWER;
    }
    return plat::callWindowProc(toolkitProc, window, message, wParam, lParam);
}

MUWORD point(unsigned x, unsigned y) { return x | y << 16; }

class GestureApiTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        seen.clear();
        client = new RecordingApp;
        openAppWith(client);
        window = panel->getWindowHandle();
        toolkitProc = plat::setWindowProc(window, &recorder);
    }
    void TearDown() override
    {
        GestureApi::instance().release();
        SkinAppRuntimeTest::TearDown();
    }
    RecordingApp* client = nullptr;
    plat::WindowHandle window = 0;
};

TEST_F(GestureApiTest, PansAndZoomsReachTheApplicationWithTheirPointsUnpacked)
{
    GestureApi::instance().attach(window, client);
    EXPECT_EQ(plat::getWindowProc(window), &GestureApi::windowProc);
    struct Row {
        const char* name;
        uint32_t message;
        MUWORD wParam;
        MUWORD lParam;
        Call expected;
    } rows[] = {
        {"pan up", 1784, point(10, 200), point(10, 20), {"pan", {0, 10, 200, 10, 20}}},
        {"pan left", 1786, point(300, 50), point(40, 52), {"pan", {2, 300, 50, 40, 52}}},
        {"the last diagonal pan", 1791, point(5, 6), point(70, 80), {"pan", {7, 5, 6, 70, 80}}},
        {"a pan's points are unsigned halves", 1787, point(65535, 40000), point(1, 65535),
         {"pan", {3, 65535, 40000, 1, 65535}}},
        {"zoom in drawn down-right", 1794, point(30, 40), point(130, 90), {"zoom in", {30, 130, 40, 90}}},
        {"zoom in drawn up-left", 1794, point(130, 90), point(30, 40), {"zoom in", {30, 130, 40, 90}}},
        {"zoom out drawn up-right", 1795, point(30, 90), point(130, 40), {"zoom out", {30, 130, 40, 90}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        client->calls.clear();
        ASSERT_TRUE(plat::postMessage(window, r.message, r.wParam, static_cast<MWORD>(r.lParam)));
        pump();
        ASSERT_EQ(1u, client->calls.size());
        EXPECT_EQ(r.expected.what, client->calls[0].what);
        EXPECT_EQ(r.expected.args, client->calls[0].args);
    }
    EXPECT_TRUE(seen.empty()) << "the gestures the client acts on stop at it";
    const std::string log = logText();
    for (const char* line : {"\nMOVE\n", "\nIN\n", "\nOUT\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
}

TEST_F(GestureApiTest, OtherGesturesReachThePreviousProcedureUnchanged)
{
    GestureApi::instance().attach(window, client);
    struct Row {
        const char* name;
        uint32_t message;
        MUWORD wParam;
        MWORD lParam;
    } rows[] = {
        {"shape 4", 1792, point(12, 34), static_cast<MWORD>(point(56, 78))},
        {"shape 5", 1793, point(65535, 1), static_cast<MWORD>(point(2, 65535))},
        {"no action", 1798, 0, 0},
        {"press and hold", 1864, 1, static_cast<MWORD>(point(100, 200))},
        {"between the zooms and no action", 1796, 5, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        seen.clear();
        ASSERT_TRUE(plat::postMessage(window, r.message, r.wParam, r.lParam));
        pump();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(r.message, seen[0].message);
        EXPECT_EQ(r.wParam, seen[0].wParam);
        EXPECT_EQ(r.lParam, seen[0].lParam);
        EXPECT_EQ(RECORDER_ANSWER, plat::sendMessage(window, r.message, r.wParam, r.lParam)) << "its answer returns";
    }
    EXPECT_TRUE(client->calls.empty());
}

TEST_F(GestureApiTest, GesturesAfterTheApplicationWentReachNobody)
{
    GestureApi::instance().attach(window, client);
    GestureApi::instance().detachApplication();
    plat::postMessage(window, 1794, point(1, 2), static_cast<MWORD>(point(3, 4)));
    plat::postMessage(window, 1784, point(10, 20), static_cast<MWORD>(point(10, 2)));
    pump();
    EXPECT_TRUE(client->calls.empty());
    EXPECT_TRUE(seen.empty());
}

// The library by its device name: the whole stand-in is started on the window with mode 1 and flag 1 and enabled,
// and ended when released; without its enabling export it is only started; without the library nothing is called
// and the window's gestures still reach the application. Recognition is looked up, never called.
TEST_F(GestureApiTest, TheLibrarysExportsAreFoundByName)
{
    struct Row {
        const char* name;
        const char* hostFile;
        bool enable;
        const char* startCalls;
    } rows[] = {
        {"the whole library", GESTURE_PEER_FULL, true, "init W 1 1;enable 1;"},
        {"without the enabling export", GESTURE_PEER_PARTIAL, false, "init W 1 1;"},
        {"no library", nullptr, false, ""},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string folder = "peer" + std::to_string(n++);
        if (r.hostFile)
            ASSERT_TRUE(gesturepeer::stage(root, r.hostFile, folder + "/libDravikGesture2.so"));
        const std::u16string device = u"\\" + std::u16string(folder.begin(), folder.end()) + u"\\DravikGesture2.dll";
        gesturepeer::Record record(device.c_str());
        EXPECT_EQ(r.hostFile != nullptr, record.loaded());
        GestureApi& api = GestureApi::instance();
        api.bind(device.c_str());
        EXPECT_EQ(r.hostFile != nullptr, api.module != 0);
        EXPECT_EQ(r.hostFile != nullptr, api.init != nullptr);
        EXPECT_EQ(r.hostFile != nullptr, api.deinit != nullptr);
        EXPECT_EQ(r.hostFile != nullptr, api.recognize != nullptr);
        EXPECT_EQ(r.enable, api.enable != nullptr);
        api.attach(window, client);
        std::string expected = r.startCalls;
        const size_t w = expected.find('W');
        if (w != std::string::npos)
            expected.replace(w, 1, std::to_string(window));
        if (r.hostFile)
            EXPECT_EQ(expected, record.calls());
        client->calls.clear();
        plat::postMessage(window, 1795, point(10, 10), static_cast<MWORD>(point(50, 30)));
        pump();
        EXPECT_EQ(1u, client->calls.size()) << "gestures arrive through the window whatever the library";
        api.release();
        if (r.hostFile)
            EXPECT_EQ(expected + "deinit;", record.calls());
        EXPECT_EQ(0u, api.module);
        EXPECT_EQ(nullptr, api.init);
        EXPECT_EQ(nullptr, api.deinit);
        EXPECT_EQ(nullptr, api.enable);
        EXPECT_EQ(nullptr, api.recognize);
        EXPECT_EQ(nullptr, api.application);
        // The next row's binding goes on the procedure that is there now.
        plat::setWindowProc(window, &recorder);
    }
}

} // namespace
