// The intro program: ends at once when the user chose not to see the intro again, else shows the intro screen.
#pragma once

#include <string>

#include "intro/AppProfile.h"

class IntroApp {
public:
    // The registry key name under which the program keeps its settings.
    static const MCHAR* const REGISTRY_KEY;

    // appName: the program's name, its executable's base name.
    explicit IntroApp(const std::u16string& appName) : profile_(appName) {}

    // Runs the whole program; answers false, as the program ends when the dialog has.
    bool initInstance();

private:
    AppProfile profile_;
};
