// Consistency checks: a failed check logs the expression and message, writes the stack-trace report and ends the process.
#pragma once

#include <cstdint>

class String;

#include "mbase/String.h"

// Logs "assertion failed: <expr>[: <message>]" (99 characters at most) and stops the program.
[[noreturn]] void assertionFailed(const char* file, int line, const char* expr, const String& message);

#define MASSERT(expr) \
    ((expr) ? (void)0 : assertionFailed(__FILE__, __LINE__, #expr, String()))

#define MASSERT_MSG(expr, msg) \
    ((expr) ? (void)0 : assertionFailed(__FILE__, __LINE__, #expr, String(msg)))

namespace plat {
struct FaultInfo;
}

// The single record of the first fatal fault: code, faulting address and stack pointer.
struct FaultRecord {
    uint32_t code;
    uintptr_t address;
    uintptr_t stackPointer;
};

// Copies the platform's fault information into the fault record and answers it.
FaultRecord* captureExceptionInfo(const plat::FaultInfo& info);

// Writes the stack-trace report "ME_CE" into the user folder: the recorded fault, an anchor line and one
// line per word (return addresses, innermost first).
void ReportWindowsException(const uintptr_t* words, int count);

// Installs the fatal-signal report; the report goes to the file ReportWindowsException writes.
void installFatalReport();
