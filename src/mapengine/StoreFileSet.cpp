// Opening with replay, and the steps of a commit, over the log and the two record files of a store.
#include "mapengine/StoreFileSet.h"

#include <mutex>

#include "mapengine/BufferedStoreFile.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreMedium.h"
#include "mbase/IOException.h"
#include "mbase/RandomAccessFile.h"
#include "mbase/Thread.h"

namespace {

constexpr int ALIGNMENT = 4;
constexpr int LOG_COMPLETE = 1;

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
    bool replay = false;
    if (!err && !create && log->getLength() >= 4) {
        log->seek(0);
        replay = log->readInt(err) == LOG_COMPLETE;
    }
    // Both sections are checked before either is applied: a damaged second section must not leave the
    // first file changed and the second not.
    if (!err && replay && JournaledFile::checkLog(log, err) && JournaledFile::checkLog(log, err))
        log->seek(4);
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
    log->seek(0);
    log->writeInt(0, err);
    if (!err)
        data->writeLog(log, err);
    if (!err)
        nodes->writeLog(log, err);
    if (!err)
        log->flush(err);
    if (err || !log->sync(err))
        return false;
    pause();
    log->seek(0);
    log->writeInt(LOG_COMPLETE, err);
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
    return log->setLength(0, err) && log->sync(err);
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
