// The client program: its arguments joined into the command line of the entry routine.
#include <string>

#include "app/AppMain.h"
#include "platform/text/Utf8.h"

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return AppMain::winMain(String(plat::fromUtf8(line.c_str()).c_str()));
}
