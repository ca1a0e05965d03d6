// Ending the program at once.
#include "platform/os/ProcessExit.h"

#include <mutex>

#include "platform/os/FatalReport.h"

namespace plat {

namespace {

// Each exit request is added to a list before the process ends; in record-only mode the call then
// returns to its caller and nothing ends. The switch and the list sit in one shared record, and
// its mutex guards each access to them.
struct ExitRecord {
    std::mutex mutex;
    bool recordOnly = false;
    std::vector<int> codes;
};

// The record is allocated on first use and never deleted, so code that runs during static
// destruction can still use it.
ExitRecord& exitRecord() {
    static ExitRecord* record = new ExitRecord;
    return *record;
}

}  // namespace

void exitProcess(int exitCode) {
    ExitRecord& r = exitRecord();
    {
        std::lock_guard<std::mutex> held(r.mutex);
        r.codes.push_back(exitCode);
        if (r.recordOnly)
            return;
    }
    terminateProcess(exitCode);
}

void setProcessExitsRecordedOnly(bool recordOnly) {
    ExitRecord& r = exitRecord();
    std::lock_guard<std::mutex> held(r.mutex);
    r.recordOnly = recordOnly;
}

std::vector<int> recordedProcessExits() {
    ExitRecord& r = exitRecord();
    std::lock_guard<std::mutex> held(r.mutex);
    return r.codes;
}

void clearRecordedProcessExits() {
    ExitRecord& r = exitRecord();
    std::lock_guard<std::mutex> held(r.mutex);
    r.codes.clear();
}

}  // namespace plat
