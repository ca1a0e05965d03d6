// Fixture for file tests that check what was logged: the shared runtime fixture with a text search of the log.
#pragma once

#include <string>

#include "support/LoggedRuntimeTest.h"

class LoggedFileTest : public LoggedRuntimeTest {
protected:
    bool logged(const std::string& part) const { return logText().find(part) != std::string::npos; }
};
