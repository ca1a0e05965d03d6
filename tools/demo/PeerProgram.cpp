// The demo programs' command line, port file, log and end.
#include "demo/PeerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {

// One set for blocking and for waiting: a signal that is waited for without being blocked could
// end the program by its default action instead.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Carries on after a partial write and repeats an interrupted one; any other error, or a write of
// 0 bytes, ends it with false, possibly after part of the bytes went out.
bool writeWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// Takes the arguments in pairs of option and value, so "--port-file --parent" names a port file
// called "--parent". A repeated option keeps its last value, and the needed options are looked for
// after the loop, so their order is free.
bool PeerProgram::parse(int argc, char** argv, std::string& error) {
    std::string usage = "usage: " + name + " --port-file <path>";
    for (const std::string& option : required)
        usage += " " + option + " <value>";
    usage += " [--parent <pid>]";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            error = "missing value of " + arg + "; " + usage;
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--port-file") {
            portFile = value;
        } else if (arg == "--parent") {
            char* end = nullptr;
            // strtol reports overflow through errno and leaves it alone on success, so an old
            // value has to be cleared first.
            errno = 0;
            long pid = std::strtol(value.c_str(), &end, 10);
            // Refuses an empty value, trailing text as in "12x", and 0 or negative numbers, which
            // kill would take for process groups.
            if (errno != 0 || end == value.c_str() || *end != 0 || pid <= 0 || pid > 0x3FFFFFFF) {
                error = "not a process id: " + value + "; " + usage;
                return false;
            }
            parent = static_cast<pid_t>(pid);
        } else if (std::find(required.begin(), required.end(), arg) != required.end()) {
            options[arg] = value;
        } else {
            error = "unknown option " + arg + "; " + usage;
            return false;
        }
    }
    if (portFile.empty()) {
        error = "no port file given; " + usage;
        return false;
    }
    for (const std::string& option : required)
        if (options.count(option) == 0) {
            error = "no " + option + " given; " + usage;
            return false;
        }
    return true;
}

void PeerProgram::holdStopSignals() {
    sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool PeerProgram::writePortFile(int port, std::string& error) {
    const std::string text = std::to_string(port) + "\n";
    // The port file names this run's port only: an old one of an earlier run is replaced.
    if (!replaceFile(portFile, text, error))
        return false;
    // Set only after the file is in place: removePortFile does nothing while this is empty.
    written = text;
    return true;
}

bool PeerProgram::replaceFile(const std::string& path, const std::string& text, std::string& error) {
    // Lies in the same directory as path, because rename replaces a file in one step only within
    // one file system. The process id keeps two running programs from sharing the name.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The bytes are synced before the rename, so that the new name does not come to stand for
    // content that is not on disk yet.
    const bool ok = writeWhole(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void PeerProgram::removePortFile() {
    if (written.empty())
        return;
    std::ifstream in(portFile, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file whose text differs, such as one a later run put there with another port, stays.
    if (held == written)
        ::unlink(portFile.c_str());
}

void PeerProgram::log(const std::string& line) const {
    std::string out = name + ": ";
    // The limit counts bytes of line before escaping; 400 control bytes come out as 1600
    // characters.
    const size_t shown = std::min(line.size(), MAX_LOGGED);
    // Unsigned, so that bytes from 0x80 up compare as above 0x7E and not as negative numbers.
    for (unsigned char c : line.substr(0, shown)) {
        if (c < 0x20 || c > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < line.size())
        out += "... (" + std::to_string(line.size()) + " bytes)";
    out += '\n';
    // One write a line: lines of the peer's thread and of the main thread never mix.
    writeWhole(2, out);
}

std::string PeerProgram::waitForEnd() {
    sigset_t set = stopSignals();
    // 200 ms becomes 0 seconds and 200000000 nanoseconds.
    const timespec poll{POLL_MS / 1000, (POLL_MS % 1000) * 1000000L};
    for (;;) {
        // Needs both signals blocked by holdStopSignals. A timeout gives -1, which matches neither
        // signal and leads on to the look at the parent.
        int signal = ::sigtimedwait(&set, nullptr, &poll);
        if (signal == SIGINT)
            return "interrupted";
        if (signal == SIGTERM)
            return "terminated";
        // A parent of 0 means that none was given, and then only a signal ends the wait.
        if (parent > 0 && processGone(parent))
            return "parent " + std::to_string(parent) + " has gone";
    }
}

// Signal 0 sends nothing and only tests for the process; a failure other than ESRCH, such as a
// missing permission, means that it exists.
bool PeerProgram::processGone(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    // A process that has ended but is not reaped yet still answers to kill: its state says it is a zombie.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces and parentheses, so the
    // last ")" is sought: in "12 (a) b) Z 1" the state is two characters after it.
    size_t close = text.rfind(')');
    // A state that cannot be read counts as running; waitForEnd asks again at its next poll.
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

int PeerProgram::serveUntilEnd(int port, const std::string& what) {
    std::string error;
    // The port file comes before the wait, as it is how others learn the port; without it serving
    // would be of no use and the program ends with 1.
    if (!writePortFile(port, error)) {
        log(error);
        return 1;
    }
    log("serving " + what + " on 127.0.0.1:" + std::to_string(port));
    log("ending: " + waitForEnd());
    removePortFile();
    return 0;
}
