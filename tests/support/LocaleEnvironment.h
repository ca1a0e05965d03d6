// The locale variables of the environment (LC_ALL, LC_MESSAGES, LANG) cleared for one test and restored after it.
#pragma once

#include <cstdlib>
#include <string>

class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        for (int i = 0; i < COUNT; ++i) {
            const char* value = std::getenv(NAMES[i]);
            had[i] = value != nullptr;
            saved[i] = value ? value : "";
            unsetenv(NAMES[i]);
        }
    }
    ~LocaleEnvironment()
    {
        for (int i = 0; i < COUNT; ++i) {
            if (had[i])
                setenv(NAMES[i], saved[i].c_str(), 1);
            else
                unsetenv(NAMES[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // Sets the variable (one of the three) for the rest of the test; an empty value unsets it.
    void set(const char* name, const std::string& value)
    {
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }

private:
    static constexpr int COUNT = 3;
    static constexpr const char* NAMES[COUNT] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    bool had[COUNT] = {};
    std::string saved[COUNT];
};
