// The intro program: its name is its executable's base name.
#include <string>

#include "intro/IntroApp.h"
#include "platform/display/Display.h"
#include "platform/text/Utf8.h"

int main(int argc, char** argv)
{
    std::string name = argc > 0 && argv[0] ? argv[0] : "VantlyDlg";
    name = name.substr(name.find_last_of("/\\") + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    // Its window carries its own name, not the client's, over which it shows.
    plat::Display::setWindowTitle(name);
    IntroApp app(plat::fromUtf8(name.c_str()));
    app.initInstance();
    return 0;
}
