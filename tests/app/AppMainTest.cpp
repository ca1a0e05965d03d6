// The entry routine on the default data set (made by scripts/make-default-data.sh): start-up and shut-down of the
// whole runtime in their order, the start parameters of the command line, the session id, the application's id
// line, a failed start-up, the restart, and the main window's shell state around dialogs and the phone's actions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AppMainFixture.h"
#include "GesturePeer.h"
#include "app/AppMain.h"
#include "app/GestureApi.h"
#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MarkerTextActionHandler.h"
#include "peloxmc/WebLinkAction.h"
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
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"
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
    // The application's id and version, in one line, once.
    const std::string idLine = "appid: ostrel-demo version:1.2.0.0";
    const size_t at = log().find(idLine);
    EXPECT_NE(at, std::string::npos) << log();
    EXPECT_EQ(log().find(idLine, at + 1), std::string::npos);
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

// Without its settings the client opens no window at all: the failure is logged, the loop does not run and the
// program ends with 0.
TEST_F(AppMainTest, AFailedStartLeavesNoWindowAndEndsWithZero)
{
    start(u"UNZIPPEDRES=1");
    EXPECT_FALSE(main->started);
    EXPECT_EQ(main->app->errorFrame, nullptr);
    EXPECT_EQ(main->app->frame, nullptr);
    plat::WindowHandle windows[4];
    EXPECT_EQ(0, plat::getChildren(0, windows, 4));
    EXPECT_NE(log().find("peloxmc: Private-Ini-File not found"), std::string::npos);
    EXPECT_TRUE(plat::recordedProcessStarts().empty()) << "no intro without the main window";
    EXPECT_EQ(0, main->run());
    EXPECT_EQ(0, main->shutDown());
    main = nullptr;
    String folder(u"\\Program Files\\Ostrel\\");
    EXPECT_EQ(0, AppMain::winMain(String(u"UNZIPPEDRES=1"), &folder, u"\\nothing.dll"));
}

std::vector<std::string> steps;
void keepStep(const char* step)
{
    steps.push_back(step);
    // Once the runtime is gone, the restart finds this test program on the device (the test's own root never has
    // it); nothing can write there any more.
    if (std::string(step) == "System::deinit")
        plat::setDeviceRoot("/");
}

// The whole life of the program in one trace: contexts, single instance, user folder and log, the packages' start
// hooks, the application, the menu bar, the window procedure, the loop; then the reverse, and a restart only after
// everything is gone.
TEST_F(AppMainTest, TheStartUpAndTheTearDownFollowOneOrder)
{
    dataSet();
    const std::vector<std::string> up = {
        "System::init",        "MNET::init",           "UtilContext::create",     "Toolkit::init",
        "Toolkit::activateRunningInstance",            "user folder",             "MemoryLog",
        "VorlinkModule::init", "SessionModule::init",  "VorlinkREPackage::init",  "MWTPackage::init",
        "mapplicationModuleInit", "mapletModuleInit",  "mrcModuleInit",           "mrcFactoryModuleInit",
        "PeloxMCApplication",  "CreateEmptyMenuBar",   "gestureWindowProc",       "Toolkit::runApplication"};
    const std::vector<std::string> down = {
        "MMCPanel::isRestartRequested", "delete PeloxMCApplication", "mrcFactoryModuleExit", "mrcModuleExit",
        "mapletModuleExit",             "mapplicationModuleExit",    "MWTPackage::deinit",   "VorlinkREPackage::deinit",
        "SessionModule::deinit",        "VorlinkModule::deinit",     "Toolkit::deinit",      "UtilContext::destroy",
        "MNET::deinit",                 "System::deinit"};
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "with a restart" : "without a restart");
        steps.clear();
        plat::clearRecordedProcessStarts();
        plat::setDeviceRoot(root.path());
        AppMain::stepObserver = &keepStep;
        plat::setLoopStep(
            [restart](uint64_t now) -> uint64_t {
                PeloxMCApplication* app = GestureApi::instance().application;
                if (!app || !app->mainPanel)
                    return now + 1;
                app->mainPanel->setRestartRequested(restart);
                app->mainPanel->closeApplication();
                return 0;
            },
            0);
        String folder(u"\\Program Files\\Ostrel\\");
        EXPECT_EQ(0, AppMain::winMain(String(u"UNZIPPEDRES=1 DPI=96"), &folder, u"\\nothing.dll"));
        AppMain::stepObserver = nullptr;
        std::vector<std::string> expected = up;
        expected.insert(expected.end(), down.begin(), down.end());
        if (restart)
            expected.push_back("restartApplication");
        EXPECT_EQ(expected, steps);
        const std::vector<plat::ProcessStart> starts = startsButTheIntro();
        ASSERT_EQ(restart ? 1u : 0u, starts.size());
        if (restart) {
            EXPECT_EQ(plat::modulePath(), starts[0].program);
            EXPECT_EQ(u"restart", starts[0].commandLine);
        }
    }
    plat::setDeviceRoot(root.path());
}

// The frame's shell state and the dialogs with the input panel, on the real client: a text dialog (the About page)
// opened keeps the input panel down and becomes the top dialog and the one the title bar's OK closes through its
// command; closed, the input panel is forced down and no text dialog is open; the slider hides the input bar, and
// activation brings back the saved input-bar state.
TEST_F(AppMainTest, DialogsKeepTheInputPanelStateAndTheTitleBarsOkClosesThem)
{
    dataSet();
    startUpDialogs("term=yes\n");
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    PeloxMCPanel* panel = main->mainPanel;
    const plat::WindowHandle frame = main->app->frame->getWindowHandle();
    const plat::WindowHandle bar = plat::menuBarOf(main->rootPanel->getWindowHandle());
    ASSERT_NE(0u, bar) << "the main window's menu bar";
    plat::pumpUntilIdle();
    // The splash hid the input bar; the start went on to its question, which is no text dialog.
    EXPECT_FALSE(panel->getInputBarState());
    MWTComponent* question = panel->getTopDialog();
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(nullptr, panel->getOpenDialog());

    panel->showAbout(String());
    plat::pumpUntilIdle();
    MWTComponent* about = panel->getTopDialog();
    ASSERT_NE(nullptr, about);
    EXPECT_TRUE(about->getName()->equals(u"INFO_DLG")) << narrow(*about->getName());
    EXPECT_EQ(about, panel->getOpenDialog());
    EXPECT_EQ(plat::SIP_DOWN, plat::sipPreferenceOf(frame));
    plat::injectTitleBarOk();
    plat::pumpUntilIdle();
    EXPECT_EQ(question, panel->getTopDialog()) << "closed through its command";
    EXPECT_EQ(nullptr, panel->getOpenDialog());
    EXPECT_EQ(plat::SIP_FORCEDOWN, plat::sipPreferenceOf(frame));
    plat::injectTitleBarOk();
    plat::pumpUntilIdle();
    EXPECT_EQ(question, panel->getTopDialog()) << "without a text dialog only the frame's own handling";

    // The slider's showing hides the input bar; activation brings the saved state back.
    panel->showSlider(true);
    EXPECT_FALSE(panel->getInputBarState());
    EXPECT_FALSE(plat::isSipButtonShown());
    EXPECT_FALSE(plat::isMenuBarShown(bar));
    EXPECT_FALSE(plat::isTaskBarShown());
    const plat::WindowHandle other =
        plat::createWindow(u"Static", u"Other", plat::WINDOW_VISIBLE, 0, 0, 10, 10, 0, 0);
    plat::setForegroundWindow(other);
    plat::pumpUntilIdle();
    plat::shellFullScreen(frame, plat::FULLSCREEN_SHOWTASKBAR | plat::FULLSCREEN_SHOWSIPBUTTON);
    plat::shellShowMenuBar(bar, true);
    plat::setForegroundWindow(frame);
    plat::pumpUntilIdle();
    EXPECT_FALSE(plat::isSipButtonShown());
    EXPECT_FALSE(plat::isMenuBarShown(bar));
    EXPECT_FALSE(plat::isTaskBarShown());
    panel->closeApplication();
    EXPECT_EQ(main->run(), 0);
}

// The info bubble's call line places the call through the phone, into the outbox's call record; its web link opens
// through the browser start; the account import's serial number is the telephony's.
TEST_F(AppMainTest, TheInfoBubblesActionsAndTheSerialNumberGoThroughThePhone)
{
    dataSet();
    root.write("device.ini", "serialNumber=354012345678901\n");
    start(u"UNZIPPEDRES=1 DPI=96");
    ASSERT_TRUE(main->started) << log();
    PeloxMCPanel* panel = main->mainPanel;
    MarkerTextActionHandler call(panel);
    ASSERT_TRUE(call.accepts(String(u"Tel. +41 44 123 45 67")));
    call.perform();
    EXPECT_NE(root.read("outbox/calls.txt").find(" +41441234567\n"), std::string::npos);
    EXPECT_EQ(log().find("No phone"), std::string::npos);
    WebLinkAction link(String(u"www.harbour-inn.ch"));
    link.run();
    const std::vector<plat::ProcessStart> starts = startsButTheIntro();
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(u"http://www.harbour-inn.ch", starts[0].commandLine);
    EXPECT_EQ("354012345678901", narrow(panel->getDeviceSerial()));
    root.write("device.ini", "lineDevices=\n");
    EXPECT_EQ("", narrow(panel->getDeviceSerial()));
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
