// Secure random bytes through getrandom.
#include "platform/os/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace plat {

// Repeats getrandom until the buffer is full, since one call may deliver fewer bytes than asked or
// be interrupted by a signal; after a failure the buffer may be partly filled.
bool secureRandom(void* buffer, size_t length) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t n = getrandom(out + done, length - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace plat
