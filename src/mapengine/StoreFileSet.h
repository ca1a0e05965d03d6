// The three files of one map store: the commit log and the two record files, changed only by whole commits.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/String.h"

class BufferedStoreFile;
class Exception;
class RecordFile;

// A commit runs prepareCommit, writeLog, applyCommit and clearLog in this order, each only when the one before
// succeeded; writeLog and clearLog touch only the log, the committed journal generations and the durability of the
// record files, so the owner may run them without its store lock. Commits must not overlap: the owner holds
// getCommitLock() from writing its records up to clearLog (before taking its store lock). Any error leaves the files
// to be closed by the owner; the next open then finds the state before or after the commit. A close from another
// thread waits until a running writeLog or clearLog has ended; the steps after it then fail with "Store closed".
//
// The log keeps a round of commits: each commit costs one sync of the log, and the record files are made durable
// only when a round ends, at the first commit of the next one (three syncs), and at the next opening. A round ends
// when its log is full or once it is ROUND_MILLIS old, so that the log alone never holds more than a few seconds of
// acknowledged commits while commits go on.
class StoreFileSet {
public:
    StoreFileSet() = default;
    ~StoreFileSet();

    // Opens name + ".tlg", ".dat" and ".nod" (created fresh when create is set). The log's commits that are whole
    // (and, in a round, follow each other by number; a log of earlier versions holds one) are checked in both of
    // their sections, then replayed into the record files in order, which are flushed to storage before the log is
    // emptied; any other log is ignored and emptied.
    bool open(const String& name, bool create, Exception*& err);
    void close();
    bool isOpen() const { return data != nullptr; }
    RecordFile* getDataFile() const { return data; }
    RecordFile* getNodeFile() const { return nodes; }
    BufferedStoreFile* getLog() const { return log; }

    // Journals both directories and moves both open generations to the committed ones; false when neither
    // file had journaled writes (nothing to commit) or on error.
    bool prepareCommit(Exception*& err);
    // Appends both committed generations to the log's round as one commit, made durable by one sync. When the round
    // is full, the record files are synced first and the commit starts a new round.
    bool writeLog(Exception*& err);
    // Writes both committed generations into the record files, not synced: the log's round holds the commit.
    bool applyCommit(Exception*& err);
    // Ends the commit after the pause.
    bool clearLog(Exception*& err);

    Mutex& getCommitLock() { return commitLock; }

    // The pause that ends a commit after its apply (200 ms unless set; tests set 0).
    static void setCommitWait(int milliseconds) { commitWait.store(milliseconds); }
    static int getCommitWait() { return commitWait.load(); }
    // A round takes commits until its log reaches this length (256 KB unless set; tests set less).
    static void setRoundBytes(int bytes) { roundBytes.store(bytes); }
    static int getRoundBytes() { return roundBytes.load(); }
    // The age at which a round ends, at the next commit.
    static constexpr uint64_t ROUND_MILLIS = 5000;
    // Deletes the three files of a store durably; false when one could not be deleted.
    static bool deleteFiles(const String& name);

    StoreFileSet(const StoreFileSet&) = delete;
    StoreFileSet& operator=(const StoreFileSet&) = delete;

private:
    static void pause();
    bool checkOpen(Exception*& err) const;
    // Applies the log's commits whose sections start at the positions, in order.
    bool replay(const String& name, const std::vector<int>& sections, Exception*& err);

    static std::atomic<int> commitWait;
    static std::atomic<int> roundBytes;
    BufferedStoreFile* log = nullptr;
    RecordFile* data = nullptr;
    RecordFile* nodes = nullptr;
    // The log's round since the opening: where its first commit starts and its last ends (0 before the first
    // commit), and the number of the next commit.
    int roundStart = 0;
    int roundEnd = 0;
    int nextNumber = 1;
    // When the round's first commit was written, on the monotonic tick.
    uint64_t roundBegan = 0;
    Mutex commitLock;
    // Held by close and by the steps that run without the owner's store lock.
    Mutex stepLock;
};
