// Starting programs of the device ("X.exe" is the executable X in its mapped folder), never waiting for them.
#pragma once

#include <string>
#include <vector>

namespace plat {

// One start: the program's device path and its command line.
struct ProcessStart {
    std::u16string program;
    std::u16string commandLine;
};

// Records the start, then (unless starts are only recorded) spawns the program with the command line's words
// as its arguments and this program's environment, less the input script and screenshot of this program's run
// (the started program has a screen of its own). The run can hold a script for the started program:
// OSTREL_INPUT_SCRIPT_<its base name> (as "OSTREL_INPUT_SCRIPT_VantlyDlg" for "VantlyDlg.exe") becomes its
// OSTREL_INPUT_SCRIPT. False when the program cannot be started.
bool startProcess(const std::u16string& program, const std::u16string& commandLine);
// Tests: with recordOnly, starts are recorded and answered as started, and nothing runs.
void setProcessStartsRecordedOnly(bool recordOnly);
// The starts recorded since the last clear, in order.
std::vector<ProcessStart> recordedProcessStarts();
void clearRecordedProcessStarts();

}  // namespace plat
