// Program starts through posix_spawn, recorded for tests.
#include "platform/os/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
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

// The name OSTREL_INPUT_SCRIPT_<base name> of the input script meant for the program at that host path, or "" when
// its base name is no name a variable can carry (letters, digits and underscores).
std::string ownScriptVariable(const std::string& host)
{
    const std::string base = host.substr(host.find_last_of('/') + 1);
    if (base.empty())
        return "";
    for (char c : base)
        if (!isalnum((unsigned char)c) && c != '_')
            return "";
    return "OSTREL_INPUT_SCRIPT_" + base;
}

// The environment a started program gets: this one's, without what drives this program's own run (its input script
// and its last screen), since the started program has a screen of its own. A script this run holds for the started
// program (see ownScriptVariable) becomes its input script; ownScript keeps that entry's text.
std::vector<char*> childEnvironment(const std::string& host, std::string& ownScript)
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
    const std::string variable = ownScriptVariable(host);
    const char* script = variable.empty() ? nullptr : getenv(variable.c_str());
    if (script && *script) {
        ownScript = std::string("OSTREL_INPUT_SCRIPT=") + script;
        out.push_back(&ownScript[0]);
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
    std::string ownScript;
    std::vector<char*> environment = childEnvironment(host, ownScript);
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
