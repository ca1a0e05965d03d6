// The socket library's start-up and clean-up as the phone counts them: sockets here need neither, but the count is
// real and tests can make a start-up fail with the library's error code.
#pragma once

#include <cstdint>

namespace plat {

// The version programs ask for: 2.2.
constexpr uint16_t SOCKET_LIBRARY_VERSION = 0x202;
// The library's error codes of a start-up: not ready, version not supported, too many users, bad record.
constexpr int SOCKET_E_SYSNOTREADY = 10091;
constexpr int SOCKET_E_VERNOTSUPPORTED = 10092;
constexpr int SOCKET_E_PROCLIM = 10067;
constexpr int SOCKET_E_FAULT = 10014;
// A clean-up without a start-up before it.
constexpr int SOCKET_E_NOTINITIALISED = 10093;

// Counts one start-up and answers 0; a version below 2.2 answers SOCKET_E_VERNOTSUPPORTED, and a failure a test
// set is answered as it was set; a failed start-up is not counted.
int socketLibraryStartup(uint16_t version);
// Counts one start-up down and answers 0; SOCKET_E_NOTINITIALISED when none is counted.
int socketLibraryCleanup();
// The start-ups not yet cleaned up.
int socketLibraryStartCount();

class SocketLibraryScript {
public:
    // Every later start-up fails with code (0: they succeed again).
    static void failStartup(int code);
    // The count back to 0 and the start-ups succeeding.
    static void reset();
};

} // namespace plat
