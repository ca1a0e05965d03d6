// The one running program of a name per device folder: a lock on a file in the device root, which the kernel lets
// go when its holder ends, however it ends (a crashed program never blocks a start). A later start that finds the
// lock held knocks on it (it changes the file's times) and its holder hears of it.
#pragma once

#include <string>

namespace plat {

enum class InstanceClaim {
    // This process holds the lock (now or from before).
    CLAIMED,
    // Another process holds it; it was knocked.
    HELD_ELSEWHERE,
    // The lock file cannot be used: a link or no plain file in its place, a folder without rights, a bad name.
    UNAVAILABLE,
};

// Told of each knock on a lock this process holds, with the lock's name, on a thread of the layer.
typedef void (*KnockHandler)(const std::string& name);

// Claims the lock "<device root>/<name>.lock" (name: letters, digits, "_" and "-") for this process; a lock held
// elsewhere is knocked on when knock is set. The file is made for the user only when missing, never through a link,
// and never removed (a removed lock file would let two starts hold two files); it is not handed to programs this
// one starts.
InstanceClaim claimInstance(const std::string& name, bool knock);
// The handler of knocks from now on; null: knocks are not heard.
void setKnockHandler(KnockHandler handler);
// Lets every lock of this process go (their files stay) and ends the watch for knocks.
void releaseInstances();

} // namespace plat
