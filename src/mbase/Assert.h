// Consistency checks: a failed check logs the expression and message, writes the stack-trace report and ends the process.
#pragma once

class String;

#include "mbase/String.h"

// Logs "assertion failed: <expr>[: <message>]" (99 characters at most) and stops the program.
[[noreturn]] void assertionFailed(const char* file, int line, const char* expr, const String& message);

#define MASSERT(expr) \
    ((expr) ? (void)0 : assertionFailed(__FILE__, __LINE__, #expr, String()))

#define MASSERT_MSG(expr, msg) \
    ((expr) ? (void)0 : assertionFailed(__FILE__, __LINE__, #expr, String(msg)))
