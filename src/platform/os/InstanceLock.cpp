// The device folder's instance locks: flock on the lock files, knocks heard through inotify on a thread of ours.
#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs/DevicePath.h"

namespace plat {

namespace {

struct State {
    std::mutex lock;
    // Name to the descriptor that holds its lock.
    std::map<std::string, int> held;
    // The watch of the held files: inotify's descriptor, its watches by number, the stop signal and the thread.
    int notify = -1;
    std::map<int, std::string> watches;
    int stop = -1;
    std::thread watcher;
    std::atomic<KnockHandler> handler{nullptr};
};

State& state()
{
    static auto* s = new State;
    return *s;
}

bool plainName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        close(fd);
}

// The watcher: each change of a held file's times is a knock; the stop signal ends it.
void watch(State* s)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{s->notify, POLLIN, 0}, {s->stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t n = read(s->notify, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        std::vector<std::string> knocked;
        {
            std::lock_guard<std::mutex> held(s->lock);
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                auto it = s->watches.find(event->wd);
                if ((event->mask & IN_ATTRIB) && it != s->watches.end())
                    knocked.push_back(it->second);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // Heard outside the lock: the handler may take its own.
        if (KnockHandler handler = s->handler.load())
            for (const std::string& name : knocked)
                handler(name);
    }
}

// Starts watching path for knocks under name. Under the lock.
void watchFile(State& s, const std::string& path, const std::string& name)
{
    if (s.notify < 0) {
        s.notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        s.stop = eventfd(0, EFD_CLOEXEC);
        if (s.notify < 0 || s.stop < 0) {
            closeQuietly(s.notify);
            closeQuietly(s.stop);
            s.notify = s.stop = -1;
            return;
        }
        s.watcher = std::thread(watch, &s);
    }
    const int wd = inotify_add_watch(s.notify, path.c_str(), IN_ATTRIB | IN_DONT_FOLLOW);
    if (wd >= 0)
        s.watches[wd] = name;
}

} // namespace

InstanceClaim claimInstance(const std::string& name, bool knock)
{
    if (!plainName(name))
        return InstanceClaim::UNAVAILABLE;
    State& s = state();
    std::lock_guard<std::mutex> held(s.lock);
    if (s.held.count(name))
        return InstanceClaim::CLAIMED;
    const std::string path = deviceRoot() + "/" + name + ".lock";
    // Non-blocking, so that a pipe put in its place cannot hold the start.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return InstanceClaim::UNAVAILABLE;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return InstanceClaim::UNAVAILABLE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        s.held[name] = fd;
        watchFile(s, path, name);
        return InstanceClaim::CLAIMED;
    }
    const bool elsewhere = errno == EWOULDBLOCK;
    // The knock: the holder watches the file's times.
    if (elsewhere && knock)
        futimens(fd, nullptr);
    close(fd);
    return elsewhere ? InstanceClaim::HELD_ELSEWHERE : InstanceClaim::UNAVAILABLE;
}

void setKnockHandler(KnockHandler handler) { state().handler.store(handler); }

void releaseInstances()
{
    State& s = state();
    std::thread watcher;
    {
        std::lock_guard<std::mutex> held(s.lock);
        if (s.stop >= 0) {
            const uint64_t one = 1;
            if (write(s.stop, &one, sizeof one) < 0) {
                // An eventfd that cannot count further is signalled already.
            }
        }
        watcher = std::move(s.watcher);
    }
    if (watcher.joinable())
        watcher.join();
    std::lock_guard<std::mutex> held(s.lock);
    for (const auto& entry : s.held)
        close(entry.second);
    s.held.clear();
    s.watches.clear();
    closeQuietly(s.notify);
    closeQuietly(s.stop);
    s.notify = s.stop = -1;
}

} // namespace plat
