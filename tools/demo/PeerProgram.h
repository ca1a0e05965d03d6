// What the demo programs share: their command line, the port file, the request log and the wait for their end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class PeerProgram {
public:
    // How often the parent is looked for while waiting.
    static constexpr int POLL_MS = 200;
    static constexpr size_t MAX_LOGGED = 400;

    // required names the program's own options besides the shared ones, each needed with a value.
    explicit PeerProgram(std::string name, std::vector<std::string> required = {})
        : name(std::move(name)), required(std::move(required))
    {
    }

    // Reads "--port-file <path>" (needed), "--parent <pid>" (optional) and the program's own options into options;
    // false with the reason and the usage in error.
    bool parse(int argc, char** argv, std::string& error);
    // Holds SIGINT and SIGTERM back in the calling thread and every thread it starts later, so that waitForEnd
    // takes them; call before the peer starts its threads.
    static void holdStopSignals();
    // Writes the port and a line end into a file of its own beside the port file, then renames it over the port
    // file, so that a reader finds either no file or the whole port.
    bool writePortFile(int port, std::string& error);
    // Writes text into a file of its own beside path, synced, then renames it over path.
    static bool replaceFile(const std::string& path, const std::string& text, std::string& error);
    // Removes the port file if it still holds the port written.
    void removePortFile();
    // The port file written, a line "serving <what> on 127.0.0.1:<port>", the wait for the end and its reason logged,
    // the port file removed: 0; 1 with the error logged when the port file cannot be written.
    int serveUntilEnd(int port, const std::string& what);
    // One line on standard error, after the program's name; control characters and bytes above 126 are shown as
    // \xNN, so that what a client sent cannot forge or break lines, and a line longer than MAX_LOGGED bytes is cut
    // there (its length follows).
    void log(const std::string& line) const;
    // Waits until SIGINT or SIGTERM comes or the parent is gone (looked for every POLL_MS); answers which.
    std::string waitForEnd();
    // Whether no process pid runs: none exists, or it has ended and waits to be reaped.
    static bool processGone(pid_t pid);

    const std::string name;
    std::string portFile;
    pid_t parent = 0;
    const std::vector<std::string> required;
    std::map<std::string, std::string> options;

private:
    std::string written;
};
