// Ending the program at once: no destructor or exit handler runs, nothing is saved. Tests record the ends instead.
#pragma once

#include <vector>

namespace plat {

// Records the end, then (unless ends are only recorded) ends the process with exitCode.
void exitProcess(int exitCode);
// Tests: with recordOnly, ends are recorded and the call returns.
void setProcessExitsRecordedOnly(bool recordOnly);
// The exit codes recorded since the last clear, in order.
std::vector<int> recordedProcessExits();
void clearRecordedProcessExits();

}  // namespace plat
