// A store medium in memory that keeps apart what is durable and what is not, and fails or crashes on request.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/StoreMedium.h"
#include "mapengine/StoreMediumFile.h"
#include "mbase/String.h"

// Writes land in a volatile image; a file's sync makes its image durable, and creations and deletions become durable
// when the folder is synced. A length set since the file's last sync is either lost or kept whole by a crash: a plain
// crash keeps the durable length, a torn one picks the old or the newest length by chance. Every change (write,
// length, sync, creation, deletion, folder sync) is one numbered operation. At the crash operation that operation and
// all later ones fail; crash() then keeps only what is durable, plus, for a torn crash, a random subset of the
// unsynced 512-byte blocks. One folder holds every file.
class CrashMedium : public StoreMedium {
public:
    static constexpr int64_t BLOCK = 512;

    struct FileState {
        std::string durable;
        std::string image;
        std::set<int64_t> dirtyBlocks;
        bool exists = false;
        bool durableExists = false;
        // The newest length set since the last sync, -1 for none.
        int64_t pendingLength = -1;
    };

    // Operation numbers count from 1; 0 switches the plan off.
    long crashAt = 0;
    long failAt = 0;
    // Writes and growth beyond this many bytes in all files together fail (0: no limit).
    int64_t capacity = 0;
    long operations = 0;
    long syncs = 0;
    bool crashed = false;
    // Called before each file sync, outside the medium's lock (a test's way into the middle of a step).
    std::function<void()> beforeSync;
    // Every successful write: file name and position, in order.
    std::vector<std::pair<std::string, int64_t>> writes;

    StoreMediumFile* open(const String& path, int mode, bool& created) override {
        std::lock_guard<std::mutex> hold(lock);
        std::string name = key(path);
        FileState& f = files[name];
        if (!f.exists) {
            if ((mode & 2) == 0 || !operation()) {
                if (!f.durableExists && f.image.empty())
                    files.erase(name);
                return nullptr;
            }
            f.exists = true;
            f.image.clear();
            f.dirtyBlocks.clear();
            f.pendingLength = -1;
            created = true;
        }
        return new Handle(this, name);
    }

    bool remove(const String& path) override {
        std::lock_guard<std::mutex> hold(lock);
        auto it = files.find(key(path));
        if (it == files.end() || !it->second.exists)
            return true;
        if (!operation())
            return false;
        it->second.exists = false;
        it->second.image.clear();
        it->second.dirtyBlocks.clear();
        it->second.pendingLength = -1;
        return true;
    }

    bool syncFolder(const String&) override {
        std::lock_guard<std::mutex> hold(lock);
        if (!operation())
            return false;
        for (auto& entry : files) {
            FileState& f = entry.second;
            f.durableExists = f.exists;
            if (!f.exists) {
                f.durable.clear();
                f.pendingLength = -1;
            }
        }
        return true;
    }

    // The power loss: only durable state is kept (with torn, each unsynced block survives by chance). The plan is
    // cleared and the volatile images start again from what survived.
    void crash(std::mt19937* torn = nullptr) {
        std::lock_guard<std::mutex> hold(lock);
        for (auto it = files.begin(); it != files.end();) {
            FileState& f = it->second;
            if (!f.durableExists) {
                it = files.erase(it);
                continue;
            }
            if (torn && f.pendingLength >= 0 && (*torn)() % 2 == 1)
                f.durable.resize(static_cast<size_t>(f.pendingLength));
            f.pendingLength = -1;
            if (torn && f.exists) {
                for (int64_t block : f.dirtyBlocks) {
                    if ((*torn)() % 2 == 0)
                        continue;
                    int64_t start = block * BLOCK;
                    int64_t end = start + BLOCK < static_cast<int64_t>(f.image.size())
                                      ? start + BLOCK
                                      : static_cast<int64_t>(f.image.size());
                    if (end <= start)
                        continue;
                    if (static_cast<int64_t>(f.durable.size()) < end)
                        f.durable.resize(static_cast<size_t>(end));
                    f.durable.replace(static_cast<size_t>(start), static_cast<size_t>(end - start),
                                      f.image, static_cast<size_t>(start), static_cast<size_t>(end - start));
                }
            }
            f.image = f.durable;
            f.dirtyBlocks.clear();
            f.exists = true;
            ++it;
        }
        crashAt = 0;
        failAt = 0;
        crashed = false;
        operations = 0;
    }

    // The process is killed: the plan is cleared and what it wrote stays in the volatile images (the page cache
    // outlives the process), durable or not.
    void kill() {
        std::lock_guard<std::mutex> hold(lock);
        crashAt = 0;
        failAt = 0;
        crashed = false;
        operations = 0;
    }
    // Everything the medium holds, to come back to with restore.
    std::map<std::string, FileState> snapshot() {
        std::lock_guard<std::mutex> hold(lock);
        return files;
    }
    void restore(const std::map<std::string, FileState>& saved) {
        std::lock_guard<std::mutex> hold(lock);
        files = saved;
        crashAt = failAt = capacity = 0;
        operations = syncs = 0;
        crashed = false;
        writes.clear();
    }

    // The durable bytes of a file ("" when it is not durably there).
    std::string durable(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = files.find(name);
        return it == files.end() || !it->second.durableExists ? std::string() : it->second.durable;
    }
    // The current (volatile) bytes of a file.
    std::string image(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = files.find(name);
        return it == files.end() ? std::string() : it->second.image;
    }
    bool exists(const std::string& name) {
        std::lock_guard<std::mutex> hold(lock);
        auto it = files.find(name);
        return it != files.end() && it->second.exists;
    }
    // Replaces a file's content, durable and volatile alike (for corrupted files).
    void setBytes(const std::string& name, const std::string& bytes) {
        std::lock_guard<std::mutex> hold(lock);
        FileState& f = files[name];
        f.durable = f.image = bytes;
        f.dirtyBlocks.clear();
        f.pendingLength = -1;
        f.exists = f.durableExists = true;
    }

    static std::string key(const String& path) {
        std::string s;
        for (int i = 0; i < path.length(); ++i)
            s += static_cast<char>(path[i]);
        return s;
    }

private:
    class Handle : public StoreMediumFile {
    public:
        Handle(CrashMedium* medium, std::string name) : medium(medium), name(std::move(name)) {}

        int64_t length() override {
            std::lock_guard<std::mutex> hold(medium->lock);
            return static_cast<int64_t>(state().image.size());
        }

        int read(int64_t position, unsigned char* buffer, int length) override {
            std::lock_guard<std::mutex> hold(medium->lock);
            const std::string& image = state().image;
            if (position < 0 || length < 0)
                return -1;
            if (position >= static_cast<int64_t>(image.size()))
                return 0;
            int64_t n = static_cast<int64_t>(image.size()) - position;
            if (n > length)
                n = length;
            std::memcpy(buffer, image.data() + position, static_cast<size_t>(n));
            return static_cast<int>(n);
        }

        bool write(int64_t position, const unsigned char* buffer, int length) override {
            std::lock_guard<std::mutex> hold(medium->lock);
            FileState& f = state();
            if (position < 0 || length < 0 || !medium->operation())
                return false;
            int64_t end = position + length;
            if (end > static_cast<int64_t>(f.image.size()) &&
                !medium->fits(end - static_cast<int64_t>(f.image.size())))
                return false;
            if (end > static_cast<int64_t>(f.image.size()))
                f.image.resize(static_cast<size_t>(end));
            std::memcpy(&f.image[static_cast<size_t>(position)], buffer, static_cast<size_t>(length));
            for (int64_t b = position / BLOCK; b * BLOCK < end; ++b)
                f.dirtyBlocks.insert(b);
            medium->writes.emplace_back(name, position);
            return true;
        }

        bool setLength(int64_t length) override {
            std::lock_guard<std::mutex> hold(medium->lock);
            FileState& f = state();
            if (length < 0 || !medium->operation())
                return false;
            if (length > static_cast<int64_t>(f.image.size()) &&
                !medium->fits(length - static_cast<int64_t>(f.image.size())))
                return false;
            f.image.resize(static_cast<size_t>(length));
            f.pendingLength = length;
            for (auto it = f.dirtyBlocks.begin(); it != f.dirtyBlocks.end();)
                it = *it * BLOCK >= length ? f.dirtyBlocks.erase(it) : ++it;
            return true;
        }

        bool sync() override {
            if (medium->beforeSync)
                medium->beforeSync();
            std::lock_guard<std::mutex> hold(medium->lock);
            FileState& f = state();
            if (!medium->operation())
                return false;
            ++medium->syncs;
            f.durable = f.image;
            f.dirtyBlocks.clear();
            f.pendingLength = -1;
            return true;
        }

    private:
        FileState& state() { return medium->files[name]; }

        CrashMedium* medium;
        std::string name;
    };

    // Counts one change; false when it must fail (the crash point and everything after it, or the failing one).
    bool operation() {
        if (crashed)
            return false;
        ++operations;
        if (crashAt > 0 && operations >= crashAt) {
            crashed = true;
            return false;
        }
        return failAt == 0 || operations != failAt;
    }

    bool fits(int64_t growth) const {
        if (capacity <= 0)
            return true;
        int64_t used = 0;
        for (const auto& entry : files)
            used += static_cast<int64_t>(entry.second.image.size());
        return used + growth <= capacity;
    }

    std::mutex lock;
    std::map<std::string, FileState> files;
};
