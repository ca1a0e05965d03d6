// The program's entry routine.
#include "app/AppMain.h"

#include "app/GestureApi.h"
#include "app/PeloxMCApplication.h"
#include "app/PeloxMCPanel.h"
#include "mapengine/VorlinkREPackage.h"
#include "mapplication/M3DFactory.h"
#include "mapplication/MapplicationModule.h"
#include "maplet/MapletModule.h"
#include "mawt/Frame.h"
#include "mawt/Rectangle.h"
#include "mawt/Toolkit.h"
#include "mawt/Window.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DebugOutputStream.h"
#include "mbase/File.h"
#include "mbase/Log.h"
#include "mbase/Properties.h"
#include "mbase/System.h"
#include "mnet/MNET.h"
#include "mutil/UtilContext.h"
#include "mwt/MWTPackage.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/PeloxMCFrame.h"
#include "peloxmc/PlatformGlue.h"
#include "peloxmrc/MRCFactory.h"
#include "platform/display/Display.h"
#include "platform/os/ComRuntime.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Process.h"
#include "protocol/SessionModule.h"
#include "protocol/VorlinkModule.h"

#ifndef OSTREL_ARCHIVE_PASSWORD
#error "the build sets OSTREL_ARCHIVE_PASSWORD"
#endif

namespace {

constexpr int LOG_ERROR = 4;
constexpr int FONT_SIZE_SHIFT = 1;
// Screens above this many dots per inch take the high-resolution symbols.
constexpr int HIGH_DPI_ABOVE = 190;
// The longest the end waits for the root panel's thread.
constexpr int STOP_WAIT_MS = 30000;

void step(const char* name)
{
    if (AppMain::stepObserver)
        AppMain::stepObserver(name);
}

// "key=value" words of the command line become start parameters; other words ("restart") are not settings.
void putStartParameters(Properties* parameters, const String& commandLine)
{
    int start = 0;
    while (start < commandLine.length()) {
        int end = commandLine.indexOf(u' ', start);
        if (end < 0)
            end = commandLine.length();
        String word = commandLine.substring(start, end);
        int eq = word.indexOf(u'=');
        if (eq > 0)
            parameters->setProperty(word.substring(0, eq), word.substring(eq + 1));
        start = end + 1;
    }
}

} // namespace

void (*AppMain::stepObserver)(const char* step) = nullptr;

AppMain* AppMain::startUp(const String& commandLine, const String* programFolder)
{
    AppMain* main = new AppMain;
    step("System::init");
    System::init();
    if (programFolder)
        System::setAppDirectory(*programFolder);
    step("MNET::init");
    MNET::init();
    step("UtilContext::create");
    UtilContext::create();
    step("Toolkit::init");
    Toolkit::init(0);
    ResetPlatformGlue();

    step("Toolkit::activateRunningInstance");
    if (Toolkit::getDefaultToolkit()->activateRunningInstance(String(TITLE), true)) {
        main->anotherInstance = true;
        return main;
    }

    step("user folder");
    String folder;
    System::getAppDirectory(folder);
    String userFolder = folder + u"usrZov\\";
    File(userFolder).mkdirs();
    System::setUserDirectory(userFolder);
    step("MemoryLog");
    // The log is kept in memory, or goes to the debug output when the run asks for it (the run script's log).
    if (plat::processLogOnDebugOutput()) {
        new Log(new DebugOutputStream);
    } else {
        main->logSink = new ByteArrayOutputStream;
        new Log(main->logSink);
    }
    Log::getLog()->log(String(u"Logging Errors"), LOG_ERROR);

    step("VorlinkModule::init");
    VorlinkModule::init();
    step("SessionModule::init");
    SessionModule::init();
    step("VorlinkREPackage::init");
    VorlinkREPackage::init(0, folder + u"Ostrel_fonts.zip", FONT_SIZE_SHIFT);
    step("MWTPackage::init");
    MWTPackage::init();
    step("mapplicationModuleInit");
    mapplicationModuleInit();
    step("mapletModuleInit");
    mapletModuleInit();
    step("mrcModuleInit");
    mrcModuleInit();
    step("mrcFactoryModuleInit");
    mrcFactoryModuleInit();

    step("PeloxMCApplication");
    PeloxMCApplication* app = new PeloxMCApplication;
    app->joinTrigger();
    main->app = app;
    main->mrcFactory = new MRCFactory(app);
    main->m3dFactory = new M3DFactory(app);
    app->parameters = new Properties;
    putStartParameters(app->parameters, commandLine);
    const String archive(u"Ostrel_resPPC.dll");
    const String password(OSTREL_ARCHIVE_PASSWORD);
    const String wideName(PROGRAM_NAME);
    main->started = app->init(false, PROGRAM_NAME, wideName, plat::Display::get().dpi(), &archive, &password);
    // Without its settings the application has no panels: no window opens and the start ends in order.
    if (!main->started)
        return main;
    // Lines and symbols of the map commands grow with the screen's dots per inch.
    main->mrcFactory->lineWidthFactor = app->screenResolution / 96.0;
    main->mrcFactory->highResSymbols = app->screenResolution > HIGH_DPI_ABOVE;
    app->removeStaleMapStores();
    app->readStartParameters();
    app->makeSessionId();
    main->openMainPanel();
    const plat::WindowHandle window = main->rootPanel->getWindowHandle();
    step("CreateEmptyMenuBar");
    CreateEmptyMenuBar(window);
    // The main window's gestures go to the application; the library, when there, starts on that window.
    step("gestureWindowProc");
    GestureApi::instance().attach(window, app);
    // Started after the main window, so that the intro comes up over it; the client goes on whether it runs or not.
    plat::startProcess(INTRO_PROGRAM, u"");
    return main;
}

void AppMain::setPainterScale(MPenPanel& panel) const
{
    const MMCMultiPainter::Factors f = MMCMultiPainter::factorsFor(app->screenResolution);
    panel.painterScale[0] = f.range;
    panel.painterScale[1] = f.first;
    panel.painterScale[2] = f.second;
    panel.painterScale[3] = f.font;
}

void AppMain::openMainPanel()
{
    rootPanel = new SkinRP(app);
    const String* skin = app->getParameter(String(u"skin"), nullptr);
    rootPanel->skinFolder = String(u"skins\\") + (skin ? *skin : String()) + u"\\";
    // The frame first: the panel's start-up posts its events to the frame's window.
    app->createFrame(rootPanel, String(u"Ostrel"), 0);
    mainPanel = new PeloxMCPanel;
    if (const String* agent = app->getParameter(String(u"webservices"), nullptr))
        mainPanel->webServices = *agent;
    if (const String* routing = app->getParameter(String(u"routing"), nullptr))
        mainPanel->routingPath = *routing;
    setPainterScale(*mainPanel);
    if (PeloxMCFrame* frame = dynamic_cast<PeloxMCFrame*>(app->frame))
        frame->mainPanel = mainPanel;
    app->mainPanel = mainPanel;
    rootPanel->setRoot(mainPanel);
    mainPanel->setVisible(true);
    Rectangle area;
    rootPanel->getBounds(area);
    rootPanel->setBounds(area.x, area.y, area.width, area.height);
}

void AppMain::closeMainPanel()
{
    if (!rootPanel)
        return;
    // Posted events may still be running on the root panel's thread: it ends before the widgets go.
    rootPanel->requestStop();
    if (!rootPanel->join(STOP_WAIT_MS)) {
        // A stuck event would run on freed widgets: they are left rather than freed under it.
        Log::getLog()->log(String(u"AppMain: the root panel's thread did not end; its widgets are kept"), LOG_ERROR);
        return;
    }
    if (PeloxMCFrame* frame = dynamic_cast<PeloxMCFrame*>(app->frame))
        frame->mainPanel = nullptr;
    app->mainPanel = nullptr;
    mainPanel->leaveThreads();
    delete mainPanel;
    mainPanel = nullptr;
    delete rootPanel;
    rootPanel = nullptr;
}

int AppMain::run()
{
    if (!app || !app->frame)
        return 0;
    step("Toolkit::runApplication");
    return Toolkit::getDefaultToolkit()->runApplication();
}

int AppMain::shutDown()
{
    const bool ranElsewhere = anotherInstance;
    bool restart = false;
    if (app) {
        // Gestures still queued find no application from here on.
        GestureApi::instance().detachApplication();
        // The frame goes first: the panels in it write the user's settings as they go, which the new start reads.
        if (app->frame)
            static_cast<Window*>(app->frame)->dispose();
        step("MMCPanel::isRestartRequested");
        restart = app->restartRequested || (mainPanel && mainPanel->isRestartRequested());
        step("delete PeloxMCApplication");
        closeMainPanel();
        delete m3dFactory;
        delete mrcFactory;
        delete app;
        step("mrcFactoryModuleExit");
        mrcFactoryModuleExit();
        step("mrcModuleExit");
        mrcModuleExit();
        step("mapletModuleExit");
        mapletModuleExit();
        step("mapplicationModuleExit");
        mapplicationModuleExit();
        step("MWTPackage::deinit");
        MWTPackage::deinit();
        step("VorlinkREPackage::deinit");
        VorlinkREPackage::deinit();
        step("SessionModule::deinit");
        SessionModule::deinit();
        step("VorlinkModule::deinit");
        VorlinkModule::deinit();
    }
    step("Toolkit::deinit");
    Toolkit::deinit();
    step("UtilContext::destroy");
    UtilContext::destroy();
    step("MNET::deinit");
    MNET::deinit();
    step("System::deinit");
    System::deinit();
    delete this;
    if (ranElsewhere)
        return -1;
    return restart ? 1 : 0;
}

int AppMain::winMain(const String& commandLine, const String* programFolder, const MCHAR* gestureLibrary)
{
    GestureApi& gestures = GestureApi::instance();
    gestures.bind(gestureLibrary ? gestureLibrary : GestureApi::LIBRARY);
    plat::initializeCom();
    AppMain* main = startUp(commandLine, programFolder);
    main->run();
    // The new start comes once this one let its device folder go, before the gesture library goes.
    if (main->shutDown() > 0) {
        step("restartApplication");
        PeloxMobileClient::restartApplication(nullptr);
    }
    gestures.release();
    plat::uninitializeCom();
    return 0;
}
