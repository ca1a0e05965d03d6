// The file cache: tile files written once and read back, damaged files dropped, and the measuring and trimming
// jobs that keep a cache folder within its limit.
#include "mtiles/30/FileCache.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "mbase/File.h"
#include "mbase/GlobalContext.h"
#include "mbase/Hashtable.h"
#include "mbase/HashtableEnumeration.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "mbase/System.h"
#include "mtiles/30/FileCacheDirectory.h"
#include "mtiles/30/Tile.h"
#include "mtiles/30/TileKey.h"
#include "platform/fs/FileSystem.h"

namespace {

const MCHAR REGISTRY_NAME[] = u"FileCacheSingleton";

void logError(const String& text) {
    Log::getLog()->log(text, 4);
}

// Now on the system clock (which tests drive), as a file time.
uint64_t fileTimeNow() {
    return static_cast<uint64_t>(System::currentTimeMillis() + 11644473600000LL) * 10000ull;
}

// A decimal int as the key texts write it: an optional minus, then 1 to 10 digits.
bool isDecimal(const MCHAR* s, int from, int to) {
    if (from < to && s[from] == u'-')
        from++;
    if (from >= to || to - from > 10)
        return false;
    for (int i = from; i < to; i++) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    }
    return true;
}

// The UTF-8 form of a text without the bytes 0 and 1, which the file uses as separators.
void appendText(std::vector<uint8_t>& out, const String* text) {
    if (text && text->length() > 0) {
        unsigned char* utf8 = nullptr;
        int n = text->toUTF8(utf8);
        for (int i = 0; i < n; i++) {
            if (utf8[i] > 1)
                out.push_back(utf8[i]);
        }
        mbaseFree(utf8);
    }
    out.push_back(0);
}

String* decodeText(const uint8_t* bytes, int length) {
    String* text = new String;
    text->fromUTF8(bytes, length);
    return text;
}

// The path of a listed tile file (whose name ends with ".plx").
String entryPath(const FileCacheDirectory* directory, const plat::FolderEntry& entry) {
    String key(entry.name.c_str(), static_cast<int>(entry.name.size()) - 4);
    return FileCache::tilePath(directory, key);
}

} // namespace

FileCache::Jobs::Jobs() : directories(new Hashtable(50, 1.5)) {}

FileCache::Jobs::~Jobs() {
    directories->clear(true, true);
    delete directories;
}

void FileCache::Jobs::ended() {
    std::lock_guard<std::mutex> guard(lock);
    running--;
    changed.notify_all();
}

FileCache::FileCache() : Thread(String(REGISTRY_NAME)), jobs(std::make_shared<Jobs>()) {}

FileCache::FileCache(std::shared_ptr<Jobs> shared, FileCacheDirectory* directory, int jobId)
    : Thread(String("FileCache")), directory(directory), jobId(jobId), isJob(true), jobs(std::move(shared)) {
    std::lock_guard<std::mutex> guard(jobs->lock);
    jobs->running++;
}

FileCache::~FileCache() {
    if (isJob) {
        // A job: the last thing its thread does with anything but its own stack and the shared part it holds.
        jobs->ended();
        return;
    }
    jobs->stopping = true;
    // A job still working on a folder record keeps the records (with the shared part) until it ends.
    if (!waitForJobs(JOB_WAIT_MS))
        logError(String("FileCache::~FileCache() : jobs still running"));
}

bool FileCache::instanceof(int classId) const {
    return Thread::instanceof(classId) || Object::instanceof(classId);
}

FileCache* FileCache::getInstance() {
    GlobalContext* context = GlobalContext::getInstance();
    if (!context)
        return nullptr;
    context->globalLock.lock();
    FileCache* cache = static_cast<FileCache*>(GlobalContext::getObject(String(REGISTRY_NAME)));
    bool created = false;
    if (!cache) {
        cache = new FileCache();
        GlobalContext::putObject(new String(REGISTRY_NAME), static_cast<Object*>(cache));
        cache->start();
        created = true;
    }
    context->globalLock.unlock();
    // Its thread has nothing to do: waiting for its end (outside the global lock, which the end takes) means
    // the instance can be deleted at any time later.
    if (created)
        cache->join(JOB_WAIT_MS);
    return cache;
}

void FileCache::shutdownInstance() {
    GlobalContext* context = GlobalContext::getInstance();
    if (!context)
        return;
    context->globalLock.lock();
    String key(REGISTRY_NAME);
    FileCache* cache = static_cast<FileCache*>(GlobalContext::getObject(key));
    if (cache)
        GlobalContext::removeObject(key, false);
    context->globalLock.unlock();
    delete cache;
}

bool FileCache::waitForJobs(int timeoutMs) {
    Jobs& shared = *jobs;
    std::unique_lock<std::mutex> guard(shared.lock);
    return shared.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return shared.running == 0; });
}

int FileCache::jobCount() {
    std::lock_guard<std::mutex> guard(jobs->lock);
    return jobs->running;
}

FileCacheDirectory* FileCache::registerDirectory(const String& path) {
    String normal = File::normalize(path);
    tableLock.lock();
    FileCacheDirectory* record = static_cast<FileCacheDirectory*>(jobs->directories->get(&normal));
    if (!record) {
        record = new FileCacheDirectory(normal);
        jobs->directories->put(new String(normal), record, true, true);
        File(normal).mkdir();
    }
    tableLock.unlock();
    return record;
}

bool FileCache::startJob(FileCacheDirectory* dir, int id) {
    FileCache* job = new FileCache(jobs, dir, id);
    job->setAutoDelete(true);
    // A job takes the folder's lock before anything else: one that does not run while the lock is held here was
    // never made, and would otherwise be counted as running for good.
    dir->lock();
    job->start();
    const bool running = job->isAlive();
    dir->unlock();
    if (!running)
        delete job;
    return running;
}

void FileCache::checkFileCacheSize(FileCacheDirectory* dir) {
    if (!dir) {
        logError(String("FileCache::checkFileCacheSize() : Unknown (unregistered) directory: "));
        return;
    }
    if (!dir->overLimit())
        return;
    bool idle = false;
    // A trim that could not be started is not pending: the next check tries again.
    if (dir->trimPending.compare_exchange_strong(idle, true) && !startJob(dir, JOB_TRIM))
        dir->trimPending = false;
}

void FileCache::run() {
    if (!isJob)
        return;
    directory->lock();
    switch (jobId) {
    case JOB_MEASURE:
        measure();
        break;
    case JOB_TRIM:
        if (directory->used > directory->limit)
            trimDirectory();
        break;
    default:
        logError(String("FileCache::run() : Unknown job ID"));
        break;
    }
    if (jobId == JOB_TRIM)
        directory->trimPending = false;
    directory->unlock();
}

bool FileCache::isTileFileName(const MCHAR* name, int length) {
    if (length < 9 || std::char_traits<char16_t>::compare(name + length - 4, u".plx", 4) != 0)
        return false;
    int end = length - 4;
    int first = -1, second = -1;
    for (int i = 0; i < end; i++) {
        if (name[i] != u'_')
            continue;
        if (first < 0)
            first = i;
        else if (second < 0)
            second = i;
        else
            return false;
    }
    return second > 0 && isDecimal(name, 0, first) && isDecimal(name, first + 1, second) &&
           isDecimal(name, second + 1, end);
}

String FileCache::tilePath(const FileCacheDirectory* dir, const String& keyText) {
    String path(dir->path);
    if (!path.endsWith(u'\\'))
        path.append(u'\\');
    path.append(keyText).append(".plx");
    return path;
}

void FileCache::headerBytes(const Tile* tile, uint8_t*& bytes, int& length) {
    std::vector<uint8_t> out;
    appendText(out, tile->getPText());
    appendText(out, tile->getCredit());
    out.push_back(1);
    length = static_cast<int>(out.size());
    bytes = static_cast<uint8_t*>(mbaseMalloc(out.size()));
    std::memcpy(bytes, out.data(), out.size());
}

bool FileCache::containsTile(FileCacheDirectory* dir, TileKey* key) {
    if (!dir || !key)
        return false;
    dir->lock();
    bool present = File(tilePath(dir, key->keyText())).exists();
    dir->unlock();
    return present;
}

bool FileCache::storeTile(FileCacheDirectory* dir, Tile* tile) {
    if (!dir || !tile || !tile->getData() || tile->memorySize() < 1)
        return false;
    // The whole file in one block, written at once.
    uint8_t* header = nullptr;
    int headerLength = 0;
    headerBytes(tile, header, headerLength);
    int64_t length = static_cast<int64_t>(headerLength) + tile->getDataLength();
    uint8_t* bytes = static_cast<uint8_t*>(mbaseMalloc(static_cast<size_t>(length)));
    std::memcpy(bytes, header, headerLength);
    std::memcpy(bytes + headerLength, tile->getData(), tile->getDataLength());
    mbaseFree(header);
    dir->lock();
    String path = tilePath(dir, tile->keyText());
    // A file that exists is never overwritten.
    if (plat::getFileAttributes(path.c_str()) != plat::INVALID_FILE_ATTRIBUTES) {
        dir->unlock();
        mbaseFree(bytes);
        return false;
    }
    // Written beside the tile's name and moved there whole: a store the process does not outlive would otherwise
    // leave a cut tile that every later run serves. What such a store left is made anew.
    String temporary = path + ".tmp";
    plat::deleteFile(temporary.c_str());
    int error = 0;
    int handle = plat::createNewHandle(temporary.c_str(), error);
    if (handle == plat::INVALID_FILE_HANDLE) {
        dir->unlock();
        mbaseFree(bytes);
        logError(String("FileCache::storeTile() : cannot create ") + temporary + " code: " + error);
        return false;
    }
    bool written = plat::writeHandle(handle, bytes, length) == length;
    // The access time is the cache's use order, on its own clock.
    plat::setHandleTimes(handle, fileTimeNow(), 0);
    plat::closeHandle(handle);
    if (!written) {
        logError(String("FileCache::storeTile() : write failed for ") + path);
    } else {
        int moved = plat::moveFile(temporary.c_str(), path.c_str());
        written = moved == 0;
        if (!written && moved != plat::FS_ERROR_ALREADY_EXISTS)
            logError(String("FileCache::storeTile() : cannot create ") + path + " code: " + moved);
    }
    if (!written) {
        plat::deleteFile(temporary.c_str());
    } else {
        dir->used += length;
        dir->fileCount++;
    }
    dir->unlock();
    mbaseFree(bytes);
    if (written)
        checkFileCacheSize(dir);
    return written;
}

Tile* FileCache::loadTile(FileCacheDirectory* dir, int x, int y, int z, bool imagesOnly) {
    if (!dir)
        return nullptr;
    TileKey* key = new TileKey(x, y, z);
    dir->lock();
    String path = tilePath(dir, key->keyText());
    int error = 0;
    int handle = plat::openHandle(path.c_str(), 1, false, error);
    if (handle == plat::INVALID_FILE_HANDLE) {
        dir->unlock();
        delete key;
        if (error != ENOENT)
            logError(String("FileCache::loadTile() : cannot open ") + path + " code: " + error);
        return nullptr;
    }
    int64_t size = plat::handleSize(handle);
    uint8_t* bytes = nullptr;
    int64_t n = -1;
    if (size >= 0 && size <= MAX_TILE_FILE) {
        bytes = static_cast<uint8_t*>(mbaseMalloc(size > 0 ? static_cast<size_t>(size) : 1));
        n = plat::readHandle(handle, bytes, size);
    }
    if (n == size)
        plat::setHandleTimes(handle, fileTimeNow(), 0);
    plat::closeHandle(handle);
    Tile* tile = nullptr;
    if (n != size) {
        logError(String("FileCache::loadTile() : cannot read ") + path);
    } else {
        // Texts up to the byte 1, each ended by a byte 0: the p text, then the credit; further ones are dropped.
        int texts = 0, start = 0, i = 0;
        String* found[2] = {nullptr, nullptr};
        for (; i < n && bytes[i] != 1; i++) {
            if (bytes[i] != 0)
                continue;
            if (texts < 2)
                found[texts] = decodeText(bytes + start, i - start);
            texts++;
            start = i + 1;
        }
        // A file without the byte 1, or with nothing after it, holds no tile.
        if (i + 1 < n) {
            tile = new Tile(key);
            key = nullptr;
            tile->setPText(found[0]);
            tile->setCredit(found[1]);
            found[0] = found[1] = nullptr;
            int dataLength = static_cast<int>(n - i - 1);
            std::memmove(bytes, bytes + i + 1, dataLength);
            tile->setData(bytes, dataLength);
            bytes = nullptr;
            if (imagesOnly && !tile->hasImageSignature()) {
                logError(String("FileCache::loadTile() : no image in ") + path);
                delete tile;
                tile = nullptr;
            }
        }
        delete found[0];
        delete found[1];
    }
    if (!tile)
        plat::deleteFile(path.c_str());
    dir->unlock();
    mbaseFree(bytes);
    delete key;
    return tile;
}

void FileCache::measure() {
    std::vector<plat::FolderEntry> entries;
    if (!plat::listFolderEntries(directory->path.c_str(), entries))
        return;
    int64_t total = 0;
    int count = 0;
    for (const plat::FolderEntry& entry : entries) {
        if (!entry.regularFile || !isTileFileName(entry.name.c_str(), static_cast<int>(entry.name.size())))
            continue;
        count++;
        total += entry.size;
        if (entry.size == 0)
            plat::deleteFile(entryPath(directory, entry).c_str());
    }
    directory->used = total;
    directory->fileCount = count;
}

void FileCache::trimDirectory() {
    std::vector<plat::FolderEntry> entries;
    if (!plat::listFolderEntries(directory->path.c_str(), entries))
        return;
    std::vector<plat::FolderEntry*> files;
    int64_t total = 0;
    for (plat::FolderEntry& entry : entries) {
        if (!entry.regularFile || !isTileFileName(entry.name.c_str(), static_cast<int>(entry.name.size())))
            continue;
        files.push_back(&entry);
        total += entry.size;
    }
    // The folder as it is now: counts that drifted from it (files removed by hand) cannot make the trim delete more.
    directory->used = total;
    directory->fileCount = static_cast<int>(files.size());
    // Whole 64-bit times: a cut-down time would wrap and lose the order.
    std::sort(files.begin(), files.end(), [](const plat::FolderEntry* a, const plat::FolderEntry* b) {
        return a->lastAccess != b->lastAccess ? a->lastAccess < b->lastAccess : a->name < b->name;
    });
    size_t share = static_cast<size_t>(static_cast<float>(files.size()) * 0.3f);
    if (share < 1)
        share = 1;
    for (size_t i = 0; i < files.size() && !jobs->stopping; i++) {
        if (i >= share && directory->used <= directory->limit)
            break;
        String path = entryPath(directory, *files[i]);
        int code = plat::deleteFile(path.c_str());
        if (code != 0) {
            logError(String("FileCache::run() : cannot delete ") + path + " code: " + code);
            continue;
        }
        directory->used -= files[i]->size;
        directory->fileCount--;
    }
}
