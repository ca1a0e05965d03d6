// The socket library's counted start-up and clean-up.
#include "platform/net/SocketLibrary.h"

#include <mutex>

namespace plat {

namespace {

// Keeps one process-wide start count and one forced error behind a single mutex. Start-up and
// clean-up move the count, while the test script's calls set the error or put both back to 0, so
// tests and program code share the same state.
struct State {
    std::mutex lock;
    int count = 0;
    int failure = 0;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

int socketLibraryStartup(uint16_t version)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.failure != 0)
        return s.failure;
    // The low byte is the major version, the high byte the minor one.
    const int major = version & 0xFF, minor = version >> 8;
    // 0x0202 gives major 2 and minor 2 and passes; 0x0102 is 2.1 and is refused before the count
    // changes.
    if (major < 2 || (major == 2 && minor < 2))
        return SOCKET_E_VERNOTSUPPORTED;
    ++s.count;
    return 0;
}

int socketLibraryCleanup()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.count == 0)
        return SOCKET_E_NOTINITIALISED;
    --s.count;
    return 0;
}

int socketLibraryStartCount()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    return s.count;
}

void SocketLibraryScript::failStartup(int code)
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.failure = code;
}

void SocketLibraryScript::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    s.count = 0;
    s.failure = 0;
}

} // namespace plat
