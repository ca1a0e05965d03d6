// The intro program: ends at once when the user chose not to see the intro again, else shows the intro screen.
#include "intro/IntroApp.h"

#include "intro/IntroDialog.h"
#include "platform/os/ProcessExit.h"
#include "platform/ui/ShellScreen.h"
#include "platform/ui/SoftInputPanel.h"
#include "platform/ui/WindowSystem.h"

const MCHAR* const IntroApp::REGISTRY_KEY = u"Ostrel Vantly";

bool IntroApp::initInstance()
{
    auto initExtraControls = (plat::InitExtraControlsProc)plat::findShellEntry("aygshell.dll", "SHInitExtraControls");
    if (initExtraControls)
        initExtraControls();
    profile_.setRegistryKey(REGISTRY_KEY);
    if (profile_.getInt(IntroDialog::SECTION, IntroDialog::DONT_SHOW, 0) != 0) {
        plat::exitProcess(0);
        return false;
    }
    // The screen's input reaches the dialog: the stylus and keys, and the close of its window (also when its display
    // goes or the program is asked to end).
    plat::connectPresenterInput();
    IntroDialog dialog(profile_);
    dialog.doModal();
    return false;
}
