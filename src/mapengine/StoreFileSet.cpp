// Opening with replay, and the steps of a commit, over the log and the two record files of a store.
#include "mapengine/StoreFileSet.h"

#include <mutex>

#include "mapengine/BufferedStoreFile.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreMedium.h"
#include "mbase/IOException.h"
#include "mbase/RandomAccessFile.h"
#include "mbase/Thread.h"
#include "mzip/CRC32.h"

namespace {

constexpr int ALIGNMENT = 4;
// A log whose contents were made durable before this mark was written (as earlier versions did).
constexpr int LOG_COMPLETE = 1;
// A log whose header holds the byte count and the CRC-32 of its contents, all made durable by one sync: only
// contents that match the check value are replayed.
constexpr int LOG_CHECKED = 2;
// Mark, byte count of both sections, check value.
constexpr int CHECKED_HEADER = 12;
// A log up to this length keeps its blocks for the next commit's log; a longer one is emptied after its commit.
constexpr int KEPT_LOG_BYTES = 256 * 1024;

// True when the contents behind a checked log's header are whole; the log is left behind them.
bool isWhole(BufferedStoreFile* log, Exception*& err) {
    int bytes = log->readInt(err);
    int check = err ? 0 : log->readInt(err);
    if (err || bytes < 0 || static_cast<int64_t>(CHECKED_HEADER) + bytes > log->getLength())
        return false;
    CRC32 crc;
    unsigned char chunk[4096];
    while (bytes > 0) {
        int n = bytes < static_cast<int>(sizeof(chunk)) ? bytes : static_cast<int>(sizeof(chunk));
        if (!log->readFully(chunk, 0, n, err))
            return false;
        crc.update(chunk, 0, n);
        bytes -= n;
    }
    return crc.value == static_cast<uint32_t>(check);
}

} // namespace

std::atomic<int> StoreFileSet::commitWait{200};

StoreFileSet::~StoreFileSet() {
    close();
}

void StoreFileSet::close() {
    std::lock_guard<Mutex> hold(stepLock);
    delete nodes;
    nodes = nullptr;
    delete data;
    data = nullptr;
    delete log;
    log = nullptr;
}

bool StoreFileSet::open(const String& name, bool create, Exception*& err) {
    close();
    log = new BufferedStoreFile(name + ".tlg", RandomAccessFile::MODE_READWRITE, err);
    int mark = 0;
    if (!err && !create && log->getLength() >= 4) {
        log->seek(0);
        mark = log->readInt(err);
    }
    // A checked log whose contents do not match was cut short by a power loss before its one sync: the commit
    // never reached the record files, which still hold the state before it.
    bool replay = !err && (mark == LOG_COMPLETE || (mark == LOG_CHECKED && isWhole(log, err)));
    int sections = mark == LOG_CHECKED ? CHECKED_HEADER : 4;
    if (!err && replay)
        log->seek(sections);
    // Both sections are checked before either is applied: a damaged second section must not leave the
    // first file changed and the second not.
    if (!err && replay && JournaledFile::checkLog(log, err) && JournaledFile::checkLog(log, err))
        log->seek(sections);
    if (!err)
        data = new RecordFile(name + ".dat", RandomAccessFile::MODE_READWRITE, create, ALIGNMENT,
                              replay ? log : nullptr, err);
    if (!err)
        nodes = new RecordFile(name + ".nod", RandomAccessFile::MODE_READWRITE, create, ALIGNMENT,
                               replay ? log : nullptr, err);
    if (!err && data->sync(err) && nodes->sync(err) && log->setLength(0, err))
        log->sync(err);
    if (err) {
        close();
        return false;
    }
    return true;
}

bool StoreFileSet::checkOpen(Exception*& err) const {
    if (data)
        return true;
    err = new IOException(String("Store closed"));
    return false;
}

bool StoreFileSet::prepareCommit(Exception*& err) {
    if (!checkOpen(err))
        return false;
    if (data->getEntryCount() == 0 && nodes->getEntryCount() == 0)
        return false;
    if (!data->writeDirectory(err) || !nodes->writeDirectory(err))
        return false;
    data->prepareCommit();
    nodes->prepareCommit();
    return true;
}

bool StoreFileSet::writeLog(Exception*& err) {
    std::lock_guard<Mutex> hold(stepLock);
    if (!checkOpen(err))
        return false;
    // The contents first, then the header that proves them whole; one sync makes both durable. A power loss
    // before the sync has ended leaves either a log that is whole, or one whose check value fails.
    CRC32 whole;
    log->seek(CHECKED_HEADER);
    data->writeLog(log, whole, err);
    if (!err)
        nodes->writeLog(log, whole, err);
    int bytes = log->getPosition() - CHECKED_HEADER;
    log->seek(0);
    if (!err)
        log->writeInt(LOG_CHECKED, err);
    if (!err)
        log->writeInt(bytes, err);
    if (!err)
        log->writeInt(static_cast<int>(whole.value), err);
    if (!err)
        log->flush(err);
    return !err && log->sync(err);
}

bool StoreFileSet::applyCommit(Exception*& err) {
    if (!checkOpen(err))
        return false;
    return data->apply(err) && nodes->apply(err) && data->sync(err) && nodes->sync(err);
}

bool StoreFileSet::clearLog(Exception*& err) {
    std::lock_guard<Mutex> hold(stepLock);
    if (!checkOpen(err))
        return false;
    pause();
    // Not synced: a power loss may bring the whole log back, and replaying it writes the bytes the record files
    // already hold. Only the mark is overwritten, so that the next log is written over blocks the file already has:
    // its sync then writes data alone, with no change of length. A log grown past the bound is cut back instead.
    if (log->getLength() > KEPT_LOG_BYTES)
        return log->setLength(0, err);
    log->seek(0);
    log->writeInt(0, err);
    if (!err)
        log->flush(err);
    return !err;
}

void StoreFileSet::pause() {
    int wait = commitWait.load();
    if (wait > 0)
        Thread::sleep(wait);
}

bool StoreFileSet::deleteFiles(const String& name) {
    StoreMedium* medium = StoreMedium::getCurrent();
    bool log = medium->remove(name + ".tlg");
    bool dat = medium->remove(name + ".dat");
    bool nod = medium->remove(name + ".nod");
    // Otherwise a power loss could bring old files back under a store created afresh.
    return log && dat && nod && medium->syncFolder(name + ".tlg");
}
