// bench-libs:
// The client as `make run` starts it, headless, on the default data set with every demo service running on loopback
// (map service, tile and image servers, the GPS feeder on its pseudo-terminal; a run where one of them is not running
// at the walkthrough's end fails), driven
// by the walkthrough script (scripts/walkthrough.txt): the time from the client program's start to its first painted
// map frame (first_frame_ms: the script's last await step waits for a pixel of the map, after the connection question
// is answered as soon as it shows, and the client says how long after its start the pixel came), and the client's resident memory at the end of the walkthrough (rss_mb, read while the
// script's last wait runs). Staging the data set and starting the peers happen before the client starts and are not
// counted. One iteration is one whole run.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.cpp"
#include "tools/demo/ProgramProcess.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The number after marker in text, or -1.
long numberAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + marker.size());
}

// The run script's children by program name (the kernel keeps a name's first 15 characters).
std::map<std::string, pid_t> childrenOf(pid_t script)
{
    std::map<std::string, pid_t> found;
    std::ifstream children("/proc/" + std::to_string(script) + "/task/" + std::to_string(script) + "/children");
    for (pid_t child; children >> child;) {
        std::string name;
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::getline(comm, name);
        found[name] = child;
    }
    return found;
}

// The services the run script starts beside the client, as the kernel names them.
const char* const SERVICES[] = {"ostrel-demo-ser", "ostrel-demo-til", "ostrel-demo-ima", "ostrel-demo-gps"};

// The resident memory of the process in kB, or -1.
long residentKb(pid_t pid)
{
    return numberAfter(readFile("/proc/" + std::to_string(pid) + "/status"), "VmRSS:");
}

// The log line the player writes as the script's last step of the kind begins ("line N: wait 2000"), or its
// beginning only ("line N: ").
std::string lastStepLine(const std::string& script, const std::string& kind, bool whole)
{
    std::istringstream in(script);
    std::string line, found;
    for (int number = 1; std::getline(in, line); ++number)
        if (line.rfind(kind + " ", 0) == 0)
            found = "input script: line " + std::to_string(number) + ": " + (whole ? line : "");
    return found;
}

void BM_StartUp(benchmark::State& state)
{
    const std::string script = readFile(std::string(OSTREL_SOURCE_DIR) + "/scripts/walkthrough.txt");
    // The last pixel awaited is the first map frame's; the last wait is the end of the walkthrough.
    const std::string firstFrame = lastStepLine(script, "await", false) + "seen after ";
    const std::string lastWait = lastStepLine(script, "wait", true);
    if (script.empty() || lastWait.empty() || firstFrame.size() < 30) {
        state.SkipWithError("scripts/walkthrough.txt is missing or has no await and wait steps");
        return;
    }
    double firstFrameMs = 0, rssKb = 0;
    int runs = 0;
    for (auto _ : state) {
        TempDir work;
        work.write("walkthrough.txt", script);
        setenv("OSTREL_INPUT_SCRIPT", work.file("walkthrough.txt").c_str(), 1);
        setenv("OSTREL_DISPLAY", "headless", 1);
        setenv("OSTREL_RUN_SECONDS", "600", 1);
        unsetenv("OSTREL_CLIENT");
        ChildProcess run({"bash", std::string(OSTREL_SOURCE_DIR) + "/scripts/run-client.sh", OSTREL_BINARY_DIR,
                          work.file("run")},
                         work.file("run.log"));
        long kb = -1;
        std::string missing;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!run.ended() && std::chrono::steady_clock::now() < deadline) {
            if (kb < 0 && readFile(work.file("run.log")).find(lastWait) != std::string::npos) {
                const std::map<std::string, pid_t> children = childrenOf(run.pid);
                if (children.count("Ostrel")) {
                    kb = residentKb(children.at("Ostrel"));
                    for (const char* service : SERVICES)
                        if (!children.count(service))
                            missing += std::string(" ") + service;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!run.ended())
            ::kill(run.pid, SIGTERM);
        const std::string log = readFile(work.file("run.log"));
        const long ms = numberAfter(log, firstFrame);
        if (!missing.empty()) {
            state.SkipWithError(("not running at the walkthrough's end:" + missing).c_str());
            break;
        }
        if (ms < 0 || kb < 0 || log.find("not seen within") != std::string::npos) {
            state.SkipWithError(("the walkthrough did not run through: " + log).c_str());
            break;
        }
        state.SetIterationTime((double)ms / 1000);
        firstFrameMs += (double)ms;
        rssKb += (double)kb;
        ++runs;
    }
    unsetenv("OSTREL_INPUT_SCRIPT");
    if (runs == 0)
        return;
    state.counters["first_frame_ms"] = firstFrameMs / runs;
    state.counters["rss_mb"] = rssKb / runs / 1024;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
