// Program starts through posix_spawn, recorded for tests.
#include "platform/os/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/fs/DevicePath.h"
#include "platform/text/Utf8.h"

extern char** environ;

namespace plat {

namespace {

std::mutex startsLock;
std::vector<ProcessStart> starts;
bool onlyRecord = false;

std::string hostProgram(const std::u16string& program)
{
    std::string host = hostPath(toUtf8(program.c_str(), program.size()));
    const std::string exe = ".exe";
    if (host.size() > exe.size() && host.compare(host.size() - exe.size(), exe.size(), exe) == 0)
        host.resize(host.size() - exe.size());
    return host;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        size_t b = line.find_first_not_of(' ', i);
        if (b == std::string::npos)
            break;
        size_t e = line.find(' ', b);
        if (e == std::string::npos)
            e = line.size();
        out.push_back(line.substr(b, e - b));
        i = e;
    }
    return out;
}

// The environment a started program gets: this one's, without what drives this program's own run (its input script
// and its last screen), since the started program has a screen of its own.
std::vector<char*> childEnvironment()
{
    static const char* const runOwn[] = {"OSTREL_INPUT_SCRIPT=", "OSTREL_SCREENSHOT="};
    std::vector<char*> out;
    for (char** e = environ; *e; ++e) {
        bool own = false;
        for (const char* name : runOwn)
            own = own || strncmp(*e, name, strlen(name)) == 0;
        if (!own)
            out.push_back(*e);
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

bool startProcess(const std::u16string& program, const std::u16string& commandLine)
{
    {
        std::lock_guard<std::mutex> held(startsLock);
        starts.push_back(ProcessStart{program, commandLine});
        if (onlyRecord)
            return true;
    }
    std::string host = hostProgram(program);
    struct stat st {};
    if (program.empty() || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::vector<std::string> args = words(toUtf8(commandLine.c_str(), commandLine.size()));
    args.insert(args.begin(), host);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    std::vector<char*> environment = childEnvironment();
    if (posix_spawn(&child, host.c_str(), nullptr, nullptr, argv.data(), environment.data()) != 0)
        return false;
    // Nobody waits for a started program: it is reaped when it ends, or each start would leave a zombie behind.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void setProcessStartsRecordedOnly(bool recordOnly)
{
    std::lock_guard<std::mutex> held(startsLock);
    onlyRecord = recordOnly;
}

std::vector<ProcessStart> recordedProcessStarts()
{
    std::lock_guard<std::mutex> held(startsLock);
    return starts;
}

void clearRecordedProcessStarts()
{
    std::lock_guard<std::mutex> held(startsLock);
    starts.clear();
}

}  // namespace plat
