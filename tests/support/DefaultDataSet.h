// The default data set of scripts/make-default-data.sh, made once per build for the usual option sets or else once
// per option set for the whole test program, and copied into each test's program folder (making it takes seconds:
// images, skins, archives).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "support/TempDir.h"

// Writes the set made with options into folder, as the script itself would; false when making or copying fails.
inline bool copyDefaultDataSet(const std::string& folder, const std::string& options = "")
{
    // The build made the set without options and those of the options most tests use already, in a folder named
    // with the options' spaces left out (data/tests, tools/CMakeLists.txt); the others are made here, and kept until
    // the program ends: later tests copy from them.
    std::string suffix = options;
    suffix.erase(std::remove(suffix.begin(), suffix.end(), ' '), suffix.end());
    std::string source = std::string(OSTREL_BINARY_DIR) + "/data/tests/default" + suffix;
    if (std::system(("test -f '" + source + ".made'").c_str()) != 0) {
        static std::map<std::string, TempDir*>* made = new std::map<std::string, TempDir*>;
        auto it = made->find(options);
        if (it == made->end()) {
            TempDir* dir = new TempDir;
            const std::string command = std::string("bash ") + OSTREL_SOURCE_DIR +
                                        "/scripts/make-default-data.sh '" + dir->file("set") + "' " + options +
                                        " > /dev/null";
            if (std::system(command.c_str()) != 0) {
                delete dir;
                return false;
            }
            it = made->emplace(options, dir).first;
        }
        source = it->second->file("set");
    }
    // Over what the folder holds already, modes kept, as the script writes.
    return std::system(("mkdir -p '" + folder + "' && cp -a '" + source + "/.' '" + folder + "/'").c_str()) == 0;
}
