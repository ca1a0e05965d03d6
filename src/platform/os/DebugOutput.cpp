// Debug output to standard error or to the file named by OSTREL_DEBUG_LOG.
#include "platform/os/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/text/Utf8.h"

namespace plat {

namespace {

// Sends text as UTF-8 to the file the environment names, or to standard error when none is named
// or it cannot be opened; the environment is read anew on each call.
void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // A write may take only part of the bytes; the next round goes on from there.
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void debugOutput(const MCHAR* text) {
    if (!text) return;
    std::string bytes = toUtf8(text);
    const char* file = getenv("OSTREL_DEBUG_LOG");
    if (file && *file) {
        int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, bytes);
            close(fd);
            // Once the file has opened, standard error gets nothing, even if the write failed.
            return;
        }
    }
    writeAll(STDERR_FILENO, bytes);
}

bool processLogOnDebugOutput() {
    const char* asked = getenv("OSTREL_LOG");
    return asked && std::string(asked) == "debug";
}

}  // namespace plat
