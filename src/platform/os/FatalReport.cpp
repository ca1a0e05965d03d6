// Fatal-signal report: only async-signal-safe calls inside the handler; addresses come from the unwinder.
#include "platform/os/FatalReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace plat {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;
// The handler runs on its own stack, so that a stack overflow of the installing thread is reported too.
constexpr size_t kAltStackSize = 64 * 1024;
alignas(16) char altStack[kAltStackSize];

char reportPath[4096];
std::atomic<FaultCapture> captureHook{nullptr};
std::atomic<uintptr_t> anchorAddress{0};
std::atomic<bool> handling{false};
// The handlers in place before ours (a sanitizer's, or the default); they get the signal after the report.
struct sigaction previousActions[NSIG];

// Async-signal-safe text building into a fixed buffer.
struct LineBuffer {
    char text[256];
    size_t length = 0;

    void add(const char* s) {
        while (*s && length < sizeof text) text[length++] = *s++;
    }
    void addHex(uintptr_t value) {
        char digits[2 * sizeof value];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n > 0 && length < sizeof text) text[length++] = digits[--n];
    }
    void flushTo(int fd) {
        size_t done = 0;
        while (done < length) {
            ssize_t w = write(fd, text + done, length - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        length = 0;
    }
};

void faultAddresses(void* rawContext, siginfo_t* info, FaultInfo& fault) {
    const ucontext_t* context = static_cast<const ucontext_t*>(rawContext);
#if defined(__x86_64__)
    fault.address = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    fault.stackPointer = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    fault.address = static_cast<uintptr_t>(context->uc_mcontext.pc);
    fault.stackPointer = static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
    (void)context;
    fault.address = reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

void writeReport(const FaultInfo& fault, void** frames, int count) {
    if (reportPath[0] == 0) return;
    int fd = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    fchmod(fd, 0600);  // an earlier report may have had wider rights
    LineBuffer line;
    line.add("Exception <0x");
    line.addHex(fault.code);
    line.add("> occured at ");
    line.addHex(fault.address);
    line.add(", stack follows: <pointer ");
    line.addHex(anchorAddress);
    line.add(" marks entry to function ReportWindowsException() >\n");
    line.flushTo(fd);
    for (int i = 0; i < count; ++i) {
        line.addHex(reinterpret_cast<uintptr_t>(frames[i]));
        line.add("\n");
        line.flushTo(fd);
    }
    close(fd);
}

void onFatalSignal(int signo, siginfo_t* info, void* rawContext) {
    // The first fatal signal wins; a fault inside the report ends the process at once.
    if (!handling.exchange(true)) {
        FaultInfo fault;
        fault.code = static_cast<uint32_t>(signo);
        faultAddresses(rawContext, info, fault);
        if (FaultCapture hook = captureHook.load()) hook(fault);
        void* frames[kMaxFrames];
        int count = backtrace(frames, kMaxFrames);
        writeReport(fault, frames, count);
    }
    sigaction(signo, &previousActions[signo], nullptr);
    // A fault raised by an instruction comes again on return, now to the previous handler; a signal
    // sent by a call (raise, abort, kill) has to be sent again.
    if (info->si_code <= 0) raise(signo);
}

}  // namespace

void installFatalSignalReport(FaultCapture capture, uintptr_t anchor) {
    captureHook = capture;
    anchorAddress = anchor;
    // The unwinder loads its library on first use, which must not happen inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = altStack;
    stack.ss_size = kAltStackSize;
    sigaltstack(&stack, nullptr);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signo : kFatalSignals) sigaction(signo, &action, &previousActions[signo]);
}

void setFatalReportPath(const char* hostPath) {
    if (!hostPath) {
        reportPath[0] = 0;
        return;
    }
    strncpy(reportPath, hostPath, sizeof reportPath - 1);
    reportPath[sizeof reportPath - 1] = 0;
}

int captureReturnAddresses(uintptr_t* addresses, int maximum) {
    if (maximum <= 0) return 0;
    void* frames[kMaxFrames];
    int count = backtrace(frames, maximum < kMaxFrames ? maximum : kMaxFrames);
    for (int i = 0; i < count; ++i) addresses[i] = reinterpret_cast<uintptr_t>(frames[i]);
    return count;
}

void terminateProcess(int exitCode) { _exit(exitCode); }

}  // namespace plat
