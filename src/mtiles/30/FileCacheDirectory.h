// One registered cache folder: its path, the bytes its tile files use, its limit and its file count, under a lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"

class FileCacheDirectory : public Object {
public:
    explicit FileCacheDirectory(const String& path) : path(path) {}
    FileCacheDirectory(const FileCacheDirectory&) = delete;
    FileCacheDirectory& operator=(const FileCacheDirectory&) = delete;

    // Serialises the stores, loads and jobs of the folder.
    void lock() { guard.lock(); }
    void unlock() { guard.unlock(); }

    const String& getPath() const { return path; }
    bool overLimit();
    int64_t getUsed();
    int64_t getLimit();
    int getFileCount();
    void setLimit(int64_t bytes);
    void addUsed(int64_t bytes);
    void setUsed(int64_t bytes);

    // The fields below are read and written with the lock held.
    Mutex guard;
    String path;
    int64_t used = 0;
    int64_t limit = 0;
    int fileCount = 0;
    // Set while a trim job is started and not yet done: a second one would only wait for the lock.
    std::atomic<bool> trimPending{false};
};
