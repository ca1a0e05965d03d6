// The three files of one map store: the commit log and the two record files, changed only by whole commits.
#pragma once

#include <atomic>

#include "mbase/Mutex.h"
#include "mbase/String.h"

class BufferedStoreFile;
class Exception;
class RecordFile;

// A commit runs prepareCommit, writeLog, applyCommit and clearLog in this order, each only when the one before
// succeeded; writeLog and clearLog touch only the log and the committed journal generations, so the owner may run
// them without its store lock. Commits must not overlap: the owner holds getCommitLock() from writing its records
// up to clearLog (before taking its store lock). Any error leaves the files to be closed by the owner; the next
// open then finds the state before or after the commit. A close from another thread waits until a running writeLog or
// clearLog has ended; the steps after it then fail with "Store closed".
class StoreFileSet {
public:
    StoreFileSet() = default;
    ~StoreFileSet();

    // Opens name + ".tlg", ".dat" and ".nod" (created fresh when create is set). A complete log (one whose check
    // value proves its contents whole, or one marked complete by an earlier version) is checked in both of its
    // sections, then replayed into the record files, which are flushed to storage before the log is emptied; any
    // other log is ignored and emptied.
    bool open(const String& name, bool create, Exception*& err);
    void close();
    bool isOpen() const { return data != nullptr; }
    RecordFile* getDataFile() const { return data; }
    RecordFile* getNodeFile() const { return nodes; }
    BufferedStoreFile* getLog() const { return log; }

    // Journals both directories and moves both open generations to the committed ones; false when neither
    // file had journaled writes (nothing to commit) or on error.
    bool prepareCommit(Exception*& err);
    // Writes both committed generations to the log from its start, over whatever an earlier log left there, behind
    // a header with their byte count and check value, made durable by one sync.
    bool writeLog(Exception*& err);
    // Writes both committed generations into the record files and makes them durable.
    bool applyCommit(Exception*& err);
    // Marks the log empty without a sync (its length stays unless it grew large): a log that a power loss brings
    // back is whole, and replaying it again writes only what the record files already hold.
    bool clearLog(Exception*& err);

    Mutex& getCommitLock() { return commitLock; }

    // The pause between applying a commit and emptying the log (200 ms unless set; tests set 0).
    static void setCommitWait(int milliseconds) { commitWait.store(milliseconds); }
    static int getCommitWait() { return commitWait.load(); }
    // Deletes the three files of a store durably; false when one could not be deleted.
    static bool deleteFiles(const String& name);

    StoreFileSet(const StoreFileSet&) = delete;
    StoreFileSet& operator=(const StoreFileSet&) = delete;

private:
    static void pause();
    bool checkOpen(Exception*& err) const;

    static std::atomic<int> commitWait;
    BufferedStoreFile* log = nullptr;
    RecordFile* data = nullptr;
    RecordFile* nodes = nullptr;
    Mutex commitLock;
    // Held by close and by the steps that run without the owner's store lock.
    Mutex stepLock;
};
