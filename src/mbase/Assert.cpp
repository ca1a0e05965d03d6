// The assertion routine, the fault record and the stack-trace report that ends the program.
#include "mbase/Assert.h"

#include <atomic>
#include <csignal>

#include "mbase/Exception.h"
#include "mbase/FileOutputStream.h"
#include "mbase/Log.h"
#include "mbase/Mcs.h"
#include "mbase/PrintStream.h"
#include "mbase/System.h"
#include "mbase/SystemInfo.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/FatalReport.h"
#include "platform/os/Threads.h"

namespace {

// Ends the process on a failed check and leaves a report of where it stood. A failed assertion
// logs its text, records the fault, collects return addresses and has them written to the report
// file before it terminates. The signal handler that installFatalReport sets up feeds the same
// fault record, which keeps the first fault it is given. Atomic flags let one thread do the
// stopping and one fault fill the record.
constexpr int kTextCapacity = 100;
constexpr int kMaxReportWords = 64;
// Exit code of a program stopped by a failed assertion.
constexpr int kAssertionExitCode = 3;

FaultRecord faultRecord;
std::atomic<bool> faultCaptured{false};
std::atomic<bool> stopping{false};
std::atomic<bool> handlerInstalled{false};
// Counted per thread, so that a check failing inside the report is told apart from one failing on
// another thread.
thread_local int assertionDepth = 0;

// Appends until the buffer holds capacity - 1 characters; always terminates. Answers the new length.
int appendNarrow(MCHAR* buffer, int length, int capacity, const char* text) {
    while (*text && length < capacity - 1) buffer[length++] = static_cast<unsigned char>(*text++);
    // The loop stops at capacity - 1, so the terminator has room: with capacity 100 the length is
    // at most 99 and index 99 takes the zero.
    buffer[length] = 0;
    return length;
}

int appendString(MCHAR* buffer, int length, int capacity, const String& text) {
    for (int i = 0; i < text.length() && length < capacity - 1; ++i) buffer[length++] = text.charAt(i);
    buffer[length] = 0;
    return length;
}

void printHex(PrintStream& out, uintptr_t value) {
    char digits[NUMBER_DIGITS_SIZE];
    u64ToDigits(value, digits, sizeof digits, 16);
    out.print(digits);
}

void appendReportName(String& file) { file.append(u'\\').append("ME_").append("CE"); }

void captureFromSignal(const plat::FaultInfo& info) { captureExceptionInfo(info); }

}  // namespace

void assertionFailed(const char* file, int line, const char* expr, const String& message) {
    // The first thread finds stopping false and goes on. A later thread finds it true with its own
    // depth at 0 and waits. The stopping thread, failing again, has depth 1 and passes, since
    // waiting here would hang the process.
    if (stopping.exchange(true) && assertionDepth == 0) {
        // Another thread is already stopping the program; it ends the process.
        for (;;) plat::sleepMillis(1000);
    }
    // A nested failure raises the depth to 2, skips the whole report and goes straight to
    // termination, so a fault in logging or writing cannot recurse.
    if (++assertionDepth == 1) {
        MCHAR text[kTextCapacity];
        int length = appendNarrow(text, 0, kTextCapacity, "assertion failed: ");
        length = appendNarrow(text, length, kTextCapacity, expr ? expr : "");
        if (message.length() > 0) {
            length = appendNarrow(text, length, kTextCapacity, ": ");
            length = appendString(text, length, kTextCapacity, message);
        }
        Log::getLog()->log(text, 4);
        // A fatal stop always leaves its text on the debug output: no log may be installed, or one kept in
        // memory that goes with the process.
        plat::debugOutput(text);
        plat::debugOutput(u"\n");
        plat::FaultInfo info;
        info.code = SIGABRT;
        info.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
        info.stackPointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        // Has to come before the report, which prints the code and address from the record and not
        // from info.
        captureExceptionInfo(info);
        uintptr_t words[kMaxReportWords];
        const int count = plat::captureReturnAddresses(words, kMaxReportWords);
        ReportWindowsException(words, count);
    }
    plat::terminateProcess(kAssertionExitCode);
}

FaultRecord* captureExceptionInfo(const plat::FaultInfo& info) {
    // A later fault leaves the record as it was, so a failure during the stop does not overwrite
    // its cause; the caller gets the first fault back.
    if (!faultCaptured.exchange(true)) {
        faultRecord.code = info.code;
        faultRecord.address = info.address;
        faultRecord.stackPointer = info.stackPointer;
    }
    return &faultRecord;
}

void ReportWindowsException(const uintptr_t* words, int count) {
    String file;
    System::getUserDirectory(file);
    appendReportName(file);
    String note("Writing stack trace to: ");
    note.append(file);
    Log::getLog()->log(note, 4);

    Exception* err = nullptr;
    FileOutputStream* stream = new FileOutputStream(file, err);
    // The error object is not looked at; isOpen decides whether anything is written.
    delete err;
    err = nullptr;
    if (stream->isOpen()) {
        PrintStream out(stream, false);
        out.print("Exception <0x");
        printHex(out, faultRecord.code);
        out.print("> occured at ");
        printHex(out, faultRecord.address);
        out.print(", stack follows:");
        out.print(" <pointer ");
        // Gives the words below a reference point that moves with the program's load address: an
        // anchor of 0x5000 and a word of 0x5120 lie 0x120 apart wherever the code was loaded.
        printHex(out, reinterpret_cast<uintptr_t>(&ReportWindowsException));
        out.print(" marks entry to function ReportWindowsException() >");
        out.println();
        for (int i = 0; i < count; ++i) {
            printHex(out, words[i]);
            out.println();
        }
        out.flush();
        out.close();
    }
    delete stream;
    Log::getLog()->log(u"File written", 4);
}

void installFatalReport() {
    SystemInfo* info = System::getSystemInfo();
    // Nothing is installed yet in this case, so a call made once the system information exists
    // still takes full effect.
    if (!info) return;
    // Without touching the user folder, which stays empty until set.
    String file(info->userDirectory.length() > 0 ? info->userDirectory : info->appDirectory);
    appendReportName(file);
    // Set before the handler goes in, so that a signal arriving right after finds the path. A
    // repeated call renews the path, for instance after the user folder was set, but installs no
    // second handler.
    plat::setFatalReportPath(plat::hostPath(file.c_str(), file.length()).c_str());
    if (!handlerInstalled.exchange(true)) {
        plat::installFatalSignalReport(captureFromSignal, reinterpret_cast<uintptr_t>(&ReportWindowsException));
    }
}
