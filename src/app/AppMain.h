// The program's entry routine: start-up of the runtime, one client per device folder, the packages, the application
// object, the main window's menu bar and gestures, the message loop, the shut-down in reverse order, and the restart
// when it was asked for.
#pragma once

#include "mbase/String.h"

class ByteArrayOutputStream;
class MPenPanel;
class M3DFactory;
class MRCFactory;
class PeloxMCApplication;
class PeloxMCPanel;
class SkinRP;

class AppMain {
public:
    // The program name the application's files carry ("peloxmc_prv.ini").
    static constexpr const char* PROGRAM_NAME = "peloxmc";
    // The intro program, started once the main window is up; it shows itself over the client.
    static constexpr const MCHAR* INTRO_PROGRAM = u"\\Program Files\\Ostrel\\VantlyDlg.exe";

    // The title of the main frame, by which a second start finds the first.
    static constexpr const MCHAR* TITLE = u"Ostrel";

    // The runtime, the network and utility contexts and the toolkit; then, when another client runs on the device
    // folder, it is asked to the front and nothing more happens (no folder, no log, no window). Otherwise the user
    // folder and the in-memory log; the packages' start hooks; then the application object reads its settings
    // ("key=value" words of commandLine are start parameters first). With its settings read, the main window opens
    // with its shell menu bar, the gesture library starts on it and the intro program is started (not waited for).
    // programFolder replaces the folder of the running program when given.
    static AppMain* startUp(const String& commandLine, const String* programFolder = nullptr);
    // Runs the message loop while the main frame is shown; the loop's exit code, else 0.
    int run();
    // Asks the main panel whether to restart, deletes the application, the packages' exit hooks in reverse order,
    // then the runtime ends; deletes this. Answers -1 when another client ran, 1 when a restart was asked for, else 0.
    int shutDown();

    // The main panel's four painter scale factors for the application's screen resolution (the "DPI" setting, else
    // the device's dots per inch); set before its map opens.
    void setPainterScale(MPenPanel& panel) const;

    // The whole life of the program; 0. The gesture library is bound by its device name (gestureLibrary) before
    // the start and released after the end, after the program was started anew when a restart was asked for;
    // programFolder as for startUp.
    static int winMain(const String& commandLine, const String* programFolder = nullptr,
                       const MCHAR* gestureLibrary = nullptr);

    // Tests: told the name of each step of the start-up and the shut-down as it begins (null: nobody).
    static void (*stepObserver)(const char* step);

    PeloxMCApplication* app = nullptr;
    MRCFactory* mrcFactory = nullptr;
    // Makes the 3-D route control the main panel's skin declares (whose font the guidance's turn text takes).
    M3DFactory* m3dFactory = nullptr;
    // Whether the application read its settings; without them no user interface is built.
    bool started = false;
    // Another client runs on the device folder: this start ended after the toolkit.
    bool anotherInstance = false;
    // The in-memory sink of the process log (owned by the log); null when the log goes to the debug output.
    ByteArrayOutputStream* logSink = nullptr;
    // The root skin panel and the main panel, its root widget, in the application's frame; owned.
    SkinRP* rootPanel = nullptr;
    PeloxMCPanel* mainPanel = nullptr;

private:
    AppMain() = default;
    // The main panel in a root skin panel, shown in the application's frame; the panel starts with the splash.
    void openMainPanel();
    // The panels go before the application: the main panel leaves the application's trigger and factories.
    void closeMainPanel();
};
