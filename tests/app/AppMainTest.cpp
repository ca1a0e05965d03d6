// The entry routine on the default data set (made by scripts/make-default-data.sh): start-up and shut-down of the
// whole runtime, the start parameters of the command line, the session id, a failed start-up and the restart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "AppMainFixture.h"
#include "GesturePeer.h"
#include "app/AppMain.h"
#include "app/GestureApi.h"
#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMCFrame.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mwt/SkinRP.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmrc/MRCFactory.h"
#include "platform/display/Display.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/ComRuntime.h"
#include "platform/os/Module.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"
#include "support/ByteStrings.h"
#include "support/DefaultDataSet.h"
#include "support/TempDir.h"
#include "support/Within.h"

namespace {

using AppMainTest = AppMainFixture;

TEST_F(AppMainTest, StartsAndEndsOnTheDefaultDataSet)
{
    dataSet();
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    PeloxMCApplication* app = main->app;
    EXPECT_EQ(app->screenResolution, 96);
    EXPECT_EQ(main->mrcFactory->lineWidthFactor, 1.0);
    EXPECT_FALSE(main->mrcFactory->highResSymbols);
    EXPECT_EQ(narrow(*app->getParameter(String(u"res"), nullptr)), "res");
    EXPECT_EQ(narrow(app->mapName), "demo_town");
    EXPECT_EQ(narrow(app->host), "127.0.0.1");
    EXPECT_EQ(narrow(app->mid), "demo");
    EXPECT_EQ(app->port, 26100);
    EXPECT_EQ(narrow(app->appid), "ostrel-demo");
    EXPECT_EQ(app->version.major, 1);
    EXPECT_EQ(app->version.minor, 2);
    // The installation id, "s" and nine digits.
    const std::string session = narrow(app->sessionId);
    ASSERT_EQ(session.size(), 20u) << session;
    EXPECT_EQ(session.substr(0, 10), narrow(app->installationId));
    EXPECT_EQ(session[10], 's');
    EXPECT_NE(log().find("Logging Errors"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(root.file("Program Files/Ostrel/usrZov").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The main panel's frame is up: closing the application ends the loop.
    ASSERT_NE(main->mainPanel, nullptr);
    main->mainPanel->closeApplication();
    EXPECT_EQ(main->run(), 0);
    main->shutDown();
    main = nullptr;
    EXPECT_TRUE(startsButTheIntro().empty());
    EXPECT_EQ(root.read("Program Files/Ostrel/usrZov/peloxmcid").size(), 22u);
}

TEST_F(AppMainTest, HighResolutionOnTheDefaultScreen)
{
    dataSet();
    start(u"UNZIPPEDRES=1 sid=given");
    ASSERT_TRUE(main->started) << log();
    EXPECT_EQ(main->app->screenResolution, 192);
    EXPECT_EQ(main->mrcFactory->lineWidthFactor, 2.0) << "map command lines twice as wide";
    EXPECT_TRUE(main->mrcFactory->highResSymbols);
    EXPECT_EQ(narrow(*main->app->getParameter(String(u"skin"), nullptr)), "default.high");
    EXPECT_EQ(narrow(main->app->sessionId), "given");
}

// A session id given at the start replaces the made one; the installation id is read or made all the same (the
// About page shows it, the map service gets it as the device's id).
TEST_F(AppMainTest, AGivenSessionIdLeavesTheInstallationId)
{
    dataSet();
    start(u"UNZIPPEDRES=1 sid=given");
    ASSERT_TRUE(main->started) << log();
    EXPECT_EQ(narrow(main->app->sessionId), "given");
    const std::string id = narrow(main->app->installationId);
    ASSERT_EQ(10u, id.size()) << id;
    EXPECT_EQ('m', id[0]);
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789", 1)) << id;
}

TEST_F(AppMainTest, TheMainPanelFillsTheScreenAndKnowsTheServiceAddresses)
{
    dataSet();
    const std::string privateSettings = "Program Files/Ostrel/peloxmc_prv.ini";
    std::string text = root.read(privateSettings);
    const size_t at = text.find("routing=pelox/routing");
    ASSERT_NE(at, std::string::npos);
    root.write(privateSettings, text.replace(at, 21, "routing=demo/route"));
    start(u"UNZIPPEDRES=1");
    ASSERT_TRUE(main->started) << log();
    // The client's window is the whole 480 x 640 screen, not the small frame of the application base.
    Rectangle frame;
    main->app->frame->getBounds(frame);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.width, 480);
    EXPECT_EQ(frame.height, 640);
    Rectangle root;
    main->rootPanel->getBounds(root);
    EXPECT_EQ(root.width, 480);
    EXPECT_EQ(root.height, 640);
    // The data set's web-services address names the agent the map-service client authenticates with.
    EXPECT_EQ(narrow(main->mainPanel->webServices), "http://127.0.0.1:26101/");
    EXPECT_EQ(narrow(main->mainPanel->routingPath), "demo/route");
    ConnectSettings settings;
    main->mainPanel->getConnectSettings(settings);
    EXPECT_EQ(narrow(settings.agentUrl), "http://127.0.0.1:26101/");
}

// A map vendor named in the settings does not change the kind of connection the session asks the service for: the
// connect request keeps its type 0.
TEST_F(AppMainTest, AMapVendorLeavesTheConnectionsKind)
{
    dataSet();
    start(u"UNZIPPEDRES=1");
    ASSERT_TRUE(main->started) << log();
    ASSERT_EQ(narrow(main->app->mapVendor), "demo");
    ConnectSettings settings;
    main->mainPanel->getConnectSettings(settings);
    EXPECT_FALSE(settings.vendorFlag) << "the flag makes the session's connect request of type -1";
}

struct PainterScaleRow {
    const char* name;
    const char16_t* commandLine;
    // Range, first value, second value and font factors.
    double factors[4];
};

class AppMainPainterScaleTest : public AppMainTest, public ::testing::WithParamInterface<PainterScaleRow> {};

// The device's screen has 192 dots per inch; "DPI" overrides it.
TEST_P(AppMainPainterScaleTest, ThePanelsPainterFactorsFollowTheScreenResolution)
{
    const PainterScaleRow& row = GetParam();
    dataSet();
    start(row.commandLine);
    ASSERT_TRUE(main->started) << log();
    pentest::TestPenPanel panel;
    main->setPainterScale(panel);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(row.factors[i], panel.painterScale[i]) << "factor " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppMainPainterScaleTest,
    ::testing::Values(PainterScaleRow{"DeviceDensity", u"UNZIPPEDRES=1", {0.5, 0.5, 2.0, 2.0}},
                      PainterScaleRow{"ReferenceSetting", u"UNZIPPEDRES=1 DPI=96", {1.0, 1.0, 1.0, 1.0}},
                      PainterScaleRow{"MediumSettingKeepsTheFont", u"UNZIPPEDRES=1 DPI=120", {0.8, 0.8, 1.25, 1.0}}),
    [](const ::testing::TestParamInfo<PainterScaleRow>& info) { return std::string(info.param.name); });

TEST_F(AppMainTest, TheBuildPasswordOpensTheArchive)
{
    dataSet("--zip UNZIPPEDRES");
    start(u"restart");
    ASSERT_TRUE(main->started) << log();
    EXPECT_EQ(narrow(main->app->mapName), "demo_town");
    EXPECT_EQ(log().find("UNZIPPEDRES"), std::string::npos);
}

TEST_F(AppMainTest, AFailedStartShowsTheErrorFrameOnly)
{
    start(u"UNZIPPEDRES=1");
    EXPECT_FALSE(main->started);
    EXPECT_NE(main->app->errorFrame, nullptr);
    EXPECT_EQ(main->app->frame, nullptr);
    EXPECT_NE(log().find("peloxmc: Private-Ini-File not found"), std::string::npos);
    EXPECT_TRUE(plat::recordedProcessStarts().empty()) << "no intro without the main window";
}

TEST_F(AppMainTest, ARequestedRestartStartsTheProgramAgain)
{
    dataSet();
    start(u"UNZIPPEDRES=1");
    ASSERT_TRUE(main->started);
    main->app->restartRequested = true;
    plat::clearRecordedProcessStarts();
    // The test program has a device path only when the device root is the host's root.
    plat::setDeviceRoot("/");
    const std::u16string program = plat::modulePath();
    main->shutDown();
    main = nullptr;
    auto starts = plat::recordedProcessStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, program);
    EXPECT_EQ(starts[0].commandLine, u"restart");
}

// Once its main window is up, the client starts the intro program beside it, once, with an empty command line, and
// goes on without waiting for it: the stand-in below holds until the test lets it go, after the start-up returned.
// Without the intro program the client starts the same.
TEST_F(AppMainTest, TheIntroProgramIsStartedOnceWithoutWaitingForIt)
{
    dataSet();
    plat::setProcessStartsRecordedOnly(false);
    const std::string marker = "Program Files/Ostrel/intro.txt";
    struct Row {
        const char* name;
        bool staged;
    } rows[] = {{"with the intro program", true}, {"without it", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        plat::clearRecordedProcessStarts();
        std::remove(root.file(marker).c_str());
        std::remove(root.file("Program Files/Ostrel/go").c_str());
        const std::string program = root.file("Program Files/Ostrel/VantlyDlg");
        std::remove(program.c_str());
        if (r.staged) {
            root.write("Program Files/Ostrel/VantlyDlg",
                       "#!/bin/sh\n"
                       "here=$(dirname \"$0\")\n"
                       "echo \"started $#\" > \"$here/intro.txt\"\n"
                       "i=0\n"
                       "while [ ! -e \"$here/go\" ]; do\n"
                       "  i=$((i + 1)); if [ $i -gt 100 ]; then echo gave up >> \"$here/intro.txt\"; exit 1; fi\n"
                       "  sleep 0.1\n"
                       "done\n"
                       "echo ended >> \"$here/intro.txt\"\n");
            ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        }
        start(u"UNZIPPEDRES=1 DPI=96");
        ASSERT_TRUE(main->started) << log();
        auto starts = plat::recordedProcessStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].program, u"\\Program Files\\Ostrel\\VantlyDlg.exe");
        EXPECT_EQ(starts[0].commandLine, u"");
        if (r.staged) {
            EXPECT_TRUE(within5s([&] { return root.read(marker) == "started 0\n"; })) << root.read(marker);
            root.write("Program Files/Ostrel/go", "");
            EXPECT_TRUE(within5s([&] { return root.read(marker) == "started 0\nended\n"; })) << root.read(marker);
        } else {
            EXPECT_EQ(root.read(marker), "");
        }
        ASSERT_NE(main->mainPanel, nullptr);
        main->mainPanel->closeApplication();
        EXPECT_EQ(main->run(), 0);
        main->shutDown();
        main = nullptr;
        EXPECT_EQ(plat::recordedProcessStarts().size(), 1u) << "started once";
    }
}

// The client starts onto the main panel: the splash over the map, and on its event, with the terms accepted
// before, the start itself (the terms path, which needs the terms dialog's answer, is the panel test's).
TEST_F(AppMainTest, TheClientStartsOntoTheMainPanelWithTheSplash)
{
    dataSet();
    startUpDialogs("term=yes\n");
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    PeloxMCPanel* panel = main->mainPanel;
    ASSERT_NE(panel, nullptr);
    auto* frame = dynamic_cast<PeloxMCFrame*>(main->app->frame);
    ASSERT_NE(frame, nullptr) << "the client's frame";
    EXPECT_EQ(frame->mainPanel, static_cast<ConnectionPanel*>(panel)) << "its notifications reach the main panel";
    MWTComponent* splash = panel->getTopDlg();
    ASSERT_NE(splash, nullptr) << log();
    EXPECT_TRUE(splash->getName()->equals(u"SPLASH"));
    EXPECT_TRUE(splash->isVisible());
    plat::pumpUntilIdle();
    EXPECT_EQ(panel->findChild(String(u"SPLASH")), nullptr) << "closed on its event";
    // With the terms accepted before, the start goes on to the question whether to connect.
    auto* asked = dynamic_cast<MPenMsgBox*>(panel->getTopDlg());
    ASSERT_NE(asked, nullptr) << log();
    EXPECT_TRUE(asked->configKey.equals(u"CONNECT"));
    EXPECT_EQ(log().find("TERMS_DLG"), std::string::npos);
    // Enter answers it with its first button: the client goes on to connect.
    plat::injectKey(13, true);
    plat::injectKey(13, false);
    plat::pumpUntilIdle();
    auto* next = dynamic_cast<MPenMsgBox*>(panel->getTopDlg());
    EXPECT_FALSE(next && next->configKey.equals(u"CONNECT")) << log();
    panel->closeApplication();
    EXPECT_EQ(main->run(), 0);
}

// Started, the main window's procedure hands gestures to the application, which knows its main panel; once the
// program ends, gestures find no application.
TEST_F(AppMainTest, TheMainWindowsGesturesReachTheMainPanel)
{
    dataSet();
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    const plat::WindowHandle window = main->rootPanel->getWindowHandle();
    EXPECT_EQ(plat::getWindowProc(window), &GestureApi::windowProc);
    EXPECT_NE(GestureApi::instance().previousProc, nullptr);
    EXPECT_EQ(GestureApi::instance().application, main->app);
    EXPECT_EQ(main->app->mainPanel, main->mainPanel);
    main->mainPanel->closeApplication();
    EXPECT_EQ(main->run(), 0);
    main->shutDown();
    main = nullptr;
    EXPECT_EQ(GestureApi::instance().application, nullptr);
}

// The program's whole life with the gesture library beside it and without it: the library is started on the main
// window (mode 1, flag 1) and enabled once the window exists, ended and freed after the end; the component runtime
// is started and ended; the exit code is 0 either way.
TEST_F(AppMainTest, TheProgramRunsWithAndWithoutTheGestureLibrary)
{
    dataSet();
    struct Row {
        const char* name;
        const char* hostFile;
    } rows[] = {{"with the library", GESTURE_PEER_FULL}, {"without it", nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const char* staged = "Program Files/Ostrel/libDravikGesture2.so";
        if (r.hostFile)
            ASSERT_TRUE(gesturepeer::stage(root, r.hostFile, staged));
        else
            std::remove(root.file(staged).c_str());
        const char16_t* device = u"\\Program Files\\Ostrel\\DravikGesture2.dll";
        gesturepeer::Record record(device);
        ASSERT_EQ(r.hostFile != nullptr, record.loaded());
        record.clear();
        plat::WindowHandle window = 0;
        std::string callsWhileRunning;
        int comWhileRunning = 0;
        // Inside the loop: what the running program shows, then the user closes it.
        plat::setLoopStep(
            [&](uint64_t now) -> uint64_t {
                PeloxMCApplication* app = GestureApi::instance().application;
                if (!app || !app->mainPanel)
                    return now + 1;
                window = app->mainPanel->getRootPanel()->getWindowHandle();
                EXPECT_EQ(plat::getWindowProc(window), &GestureApi::windowProc);
                callsWhileRunning = record.loaded() ? record.calls() : "";
                comWhileRunning = plat::comInitializations();
                app->mainPanel->closeApplication();
                return 0;
            },
            0);
        String folder(u"\\Program Files\\Ostrel\\");
        EXPECT_EQ(0, AppMain::winMain(String(u"UNZIPPEDRES=1 DPI=96"), &folder, device));
        ASSERT_NE(0u, window) << "the loop ran with the application";
        EXPECT_EQ(1, comWhileRunning);
        EXPECT_EQ(0, plat::comInitializations());
        const std::string started = "init " + std::to_string(window) + " 1 1;enable 1;";
        if (r.hostFile) {
            EXPECT_EQ(started, callsWhileRunning);
            EXPECT_EQ(started + "deinit;", record.calls());
        }
        GestureApi& api = GestureApi::instance();
        EXPECT_EQ(0u, api.module);
        EXPECT_EQ(nullptr, api.init);
        EXPECT_EQ(nullptr, api.application);
        EXPECT_TRUE(startsButTheIntro().empty());
    }
}

} // namespace
