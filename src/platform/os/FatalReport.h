// The fatal stop: fault capture and the stack-trace report written from a fatal signal with async-signal-safe calls.
#pragma once

#include <cstdint>

namespace plat {

struct FaultInfo {
    uint32_t code = 0;           // the signal number
    uintptr_t address = 0;       // instruction address at the fault
    uintptr_t stackPointer = 0;  // stack pointer at the fault
};

// Called from the signal handler before the report is written; must itself be async-signal-safe.
typedef void (*FaultCapture)(const FaultInfo& info);

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT: the first one captures the fault, writes the report
// (mode 0600) to the path of setFatalReportPath and hands the signal on to the handler that was in place
// before (in the end the process dies of it). anchor is printed as the address that marks the report
// routine. Meant to be installed once per process.
void installFatalSignalReport(FaultCapture capture, uintptr_t anchor);
// The host path the signal report is written to (copied; empty = no report).
void setFatalReportPath(const char* hostPath);

// Return addresses of the calling thread's stack, innermost first; answers how many were stored.
int captureReturnAddresses(uintptr_t* addresses, int maximum);

// Ends the process at once with the exit code, without running destructors or exit handlers.
[[noreturn]] void terminateProcess(int exitCode);

}  // namespace plat
