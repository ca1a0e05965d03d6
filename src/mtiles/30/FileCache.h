// The process-wide file cache of tiles: registered cache folders, the ".plx" tile files in them, and the jobs
// that measure and trim a folder on short-lived threads of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/Thread.h"

class FileCacheDirectory;
class Hashtable;
class String;
class Tile;
class TileKey;

// A trim deletes the least recently used files first. Their order is kept in the files' last access times, which
// the cache stamps itself (on the system clock) whenever it writes or reads a file: mounts with relatime or
// noatime would otherwise leave it at "oldest written".
class FileCache : public Thread, public Object {
public:
    static constexpr int JOB_NONE = 0;
    static constexpr int JOB_MEASURE = 1;
    static constexpr int JOB_TRIM = 2;
    // Tile files larger than this are damaged (no tile answer is that large).
    static constexpr int64_t MAX_TILE_FILE = 16 * 1024 * 1024;
    // How long a shutdown waits for running jobs.
    static constexpr int JOB_WAIT_MS = 5000;

    // The registry instance "FileCacheSingleton" of the global context, made on first use.
    static FileCache* getInstance();
    // Takes the instance out of the registry and deletes it (after its running jobs).
    static void shutdownInstance();

    // Waits for running jobs to end (the registry instance) and deletes the folder records; a job still running
    // after JOB_WAIT_MS (logged) keeps them, and they go when it ends.
    ~FileCache() override;
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    bool instanceof(int classId) const override;

    // The record of a registered path, or a new one (the folder made when missing).
    FileCacheDirectory* registerDirectory(const String& path);
    // Writes the tile's file unless it exists; false when nothing was written. Starts a trim when the folder
    // has grown past its limit.
    bool storeTile(FileCacheDirectory* directory, Tile* tile);
    // The tile read from its file (reference count 0), or null. A damaged file is deleted.
    // With imagesOnly a file whose data is no image (Tile::hasImageSignature) is damaged too: deleted, no tile.
    Tile* loadTile(FileCacheDirectory* directory, int x, int y, int z, bool imagesOnly = false);
    bool containsTile(FileCacheDirectory* directory, TileKey* key);
    // Starts a trim job when the folder is over its limit and no trim is pending.
    void checkFileCacheSize(FileCacheDirectory* directory);
    // Starts a job thread "FileCache" on the folder; false when its thread could not be made.
    bool startJob(FileCacheDirectory* directory, int jobId);
    // Waits at most timeoutMs for every started job to end; true when none runs.
    bool waitForJobs(int timeoutMs);
    // Jobs started and not yet ended.
    int jobCount();

    void run() override;

    // Tile files are named "<z>_<x>_<y>.plx" with decimal ints: nothing else in a cache folder is touched.
    static bool isTileFileName(const MCHAR* name, int length);
    // The file's path in the folder.
    static String tilePath(const FileCacheDirectory* directory, const String& keyText);
    // The bytes of a tile file as this cache writes them: both texts, each ended by a byte 0 (bytes 0 and 1
    // left out of them), a byte 1, then the data.
    static void headerBytes(const Tile* tile, uint8_t*& bytes, int& length);

private:
    // What the registry instance shares with its jobs: the folder records, the count of running jobs and the stop.
    // A job that the registry's deletion gave up waiting for goes on with it alone; the last holder frees it.
    struct Jobs {
        Jobs();
        // Deletes the folder records.
        ~Jobs();
        Jobs(const Jobs&) = delete;
        Jobs& operator=(const Jobs&) = delete;

        void ended();

        Hashtable* directories;
        std::mutex lock;
        std::condition_variable changed;
        int running = 0;
        // Set by the shutdown: jobs stop between files.
        std::atomic<bool> stopping{false};
    };

    // The registry instance.
    FileCache();
    // A job on directory; it deletes itself when its run ends.
    FileCache(std::shared_ptr<Jobs> jobs, FileCacheDirectory* directory, int jobId);

    void measure();
    void trimDirectory();

    // Guards the folder records of the registry instance.
    Mutex tableLock;
    FileCacheDirectory* directory = nullptr;
    int jobId = JOB_NONE;
    bool isJob = false;
    std::shared_ptr<Jobs> jobs;
};
