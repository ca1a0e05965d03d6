// Opening with replay, and the steps of a commit, over the log and the two record files of a store.
#include "mapengine/StoreFileSet.h"

#include <mutex>
#include <vector>

#include "mapengine/BufferedStoreFile.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreMedium.h"
#include "mbase/Assert.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/RandomAccessFile.h"
#include "mbase/Thread.h"
#include "mzip/CRC32.h"
#include "platform/os/Clock.h"
#include "protocol/FieldCodecs.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int ALIGNMENT = 4;
// A log whose contents were made durable before this mark was written (as earlier versions did).
constexpr int LOG_COMPLETE = 1;
// A log whose header holds the byte count and the CRC-32 of its contents, all made durable by one sync: only
// contents that match the check value are replayed (as earlier versions wrote it).
constexpr int LOG_CHECKED = 2;
// Mark, byte count of both sections, check value.
constexpr int CHECKED_HEADER = 12;
// A log that holds a round of commits: its head names where the round begins and the number of its first commit.
// The commits follow one another, each behind its number, its byte count and the CRC-32 of its number and contents;
// the first that is not whole or does not carry the next number ends the round.
constexpr int LOG_ROUND = 3;
// Mark, start of the round, number of its first commit, CRC-32 of the three.
constexpr int HEAD_SIZE = 16;
// Number, byte count of both sections, check value.
constexpr int COMMIT_HEADER = 12;
// A new round cuts the log back when more than this many rounds' lengths lie behind its first commit.
constexpr int SPARE_ROUNDS = 4;
// Every position in the log is an int.
constexpr int64_t MAX_LOG_END = 0x7FFFFFFF;

// Continues crc over the next bytes of the log.
bool crcOfLog(BufferedStoreFile* log, int bytes, CRC32& crc, Exception*& err) {
    unsigned char chunk[4096];
    while (bytes > 0) {
        int n = bytes < static_cast<int>(sizeof(chunk)) ? bytes : static_cast<int>(sizeof(chunk));
        if (!log->readFully(chunk, 0, n, err))
            return false;
        crc.update(chunk, 0, n);
        bytes -= n;
    }
    return true;
}

// True when the contents behind a checked log's header are whole; the log is left behind them.
bool isWhole(BufferedStoreFile* log, Exception*& err) {
    int bytes = log->readInt(err);
    int check = err ? 0 : log->readInt(err);
    if (err || bytes < 0 || static_cast<int64_t>(CHECKED_HEADER) + bytes > log->getLength())
        return false;
    CRC32 crc;
    return crcOfLog(log, bytes, crc, err) && crc.value == static_cast<uint32_t>(check);
}

// Whether the log holds at at a commit numbered number that is whole; bytes gets the length its header gives (-1
// when the header does not name that commit or its length does not fit in the log).
bool wholeCommit(BufferedStoreFile* log, int64_t at, int number, int& bytes, Exception*& err) {
    bytes = -1;
    if (at < HEAD_SIZE || at + COMMIT_HEADER > log->getLength())
        return false;
    unsigned char header[COMMIT_HEADER];
    log->seek(static_cast<int>(at));
    if (!log->readFully(header, 0, COMMIT_HEADER, err))
        return false;
    int given = readIntBE(header + 4);
    if (readIntBE(header) != number || given < 0 || at + COMMIT_HEADER + given > log->getLength())
        return false;
    bytes = given;
    CRC32 crc;
    crc.update(header, 0, 4);
    return crcOfLog(log, bytes, crc, err) && crc.value == static_cast<uint32_t>(readIntBE(header + 8));
}

// The positions of the sections of the round's commits that are whole and follow each other by number.
bool findRound(BufferedStoreFile* log, std::vector<int>& sections, Exception*& err) {
    unsigned char head[HEAD_SIZE];
    log->seek(0);
    if (log->getLength() < HEAD_SIZE || !log->readFully(head, 0, HEAD_SIZE, err))
        return !err;
    CRC32 headCrc;
    headCrc.update(head, 0, 12);
    if (headCrc.value != static_cast<uint32_t>(readIntBE(head + 12)))
        return true;
    int64_t at = readIntBE(head + 4);
    int number = readIntBE(head + 8);
    int bytes = 0;
    while (wholeCommit(log, at, number, bytes, err)) {
        sections.push_back(static_cast<int>(at + COMMIT_HEADER));
        at += COMMIT_HEADER + bytes;
        ++number;
    }
    if (err)
        return false;
    // A commit cut short by a power loss during its sync ends the round quietly; one whose successor is whole was
    // damaged after it was made durable, and the store opens at the state before it.
    int next = 0;
    if (bytes >= 0 && wholeCommit(log, at + COMMIT_HEADER + bytes, number + 1, next, err))
        Log::getLog()->log(String("Store log damaged: commit ") + number + " and those after it are not replayed",
                           LOG_ERROR);
    return !err;
}

// The positions of the log's commits to replay, each pair of sections checked; none for a log that is not whole.
bool findReplay(BufferedStoreFile* log, std::vector<int>& sections, Exception*& err) {
    if (log->getLength() < 4)
        return true;
    log->seek(0);
    int mark = log->readInt(err);
    if (err)
        return false;
    if (mark == LOG_COMPLETE)
        sections.push_back(4);
    // A checked log whose contents do not match was cut short by a power loss before its one sync: the commit
    // never reached the record files, which still hold the state before it.
    if (mark == LOG_CHECKED && isWhole(log, err))
        sections.push_back(CHECKED_HEADER);
    if (mark == LOG_ROUND && !findRound(log, sections, err))
        return false;
    if (err)
        return false;
    // Every section is checked before any is applied: a damaged one must not leave one file changed and the
    // other not, or a commit applied without those before it.
    for (int at : sections) {
        log->seek(at);
        if (!JournaledFile::checkLog(log, err) || !JournaledFile::checkLog(log, err))
            return false;
    }
    return true;
}

} // namespace

std::atomic<int> StoreFileSet::commitWait{200};
std::atomic<int> StoreFileSet::roundBytes{256 * 1024};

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

bool StoreFileSet::replay(const String& name, const std::vector<int>& sections, Exception*& err) {
    // Each commit's sections in order, before the record files read their directories.
    JournaledFile dat(name + ".dat", RandomAccessFile::MODE_READWRITE, nullptr, err);
    if (err)
        return false;
    JournaledFile nod(name + ".nod", RandomAccessFile::MODE_READWRITE, nullptr, err);
    for (size_t i = 0; i < sections.size() && !err; ++i) {
        log->seek(sections[i]);
        if (dat.readLog(log, err))
            nod.readLog(log, err);
    }
    return !err;
}

bool StoreFileSet::open(const String& name, bool create, Exception*& err) {
    close();
    log = new BufferedStoreFile(name + ".tlg", RandomAccessFile::MODE_READWRITE, err);
    std::vector<int> sections;
    // A process killed before its commit's sync leaves the log's last bytes in the page cache alone: the log is
    // made durable before any of it is replayed, or a power loss during the replay would bring back an older log to
    // replay over record files that already hold the later commits.
    if (!err && !create && findReplay(log, sections, err) && !sections.empty() && log->sync(err))
        replay(name, sections, err);
    if (!err)
        data = new RecordFile(name + ".dat", RandomAccessFile::MODE_READWRITE, create, ALIGNMENT, nullptr, err);
    if (!err)
        nodes = new RecordFile(name + ".nod", RandomAccessFile::MODE_READWRITE, create, ALIGNMENT, nullptr, err);
    if (!err && data->sync(err) && nodes->sync(err) && log->setLength(0, err))
        log->sync(err);
    if (err) {
        close();
        return false;
    }
    roundStart = 0;
    roundEnd = 0;
    nextNumber = 1;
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
    int64_t bytes = data->getLogBytes() + nodes->getLogBytes();
    const uint64_t now = plat::tickMillis();
    bool newRound = roundStart == 0 || roundEnd - roundStart >= roundBytes.load() || now - roundBegan >= ROUND_MILLIS;
    int64_t at = roundEnd;
    if (newRound) {
        // The round that ends goes into the record files for good first: once the new head is durable, its
        // commits are no longer replayed.
        if (roundStart != 0 && (!data->sync(err) || !nodes->sync(err)))
            return false;
        // Until the new head is durable, a power loss brings the old one back: the first commit of the new round
        // must leave the old round whole, so that it replays as a whole or not at all.
        at = roundStart == 0 || HEAD_SIZE + COMMIT_HEADER + bytes <= roundStart ? HEAD_SIZE : roundEnd;
    }
    if (at + COMMIT_HEADER + bytes > MAX_LOG_END) {
        err = new IOException(String("Out of space @ ") + static_cast<int>(at));
        return false;
    }
    // The contents first, then the headers that prove them whole; one sync makes all of it durable. A power loss
    // before the sync has ended leaves the commit either whole or failing its check value.
    unsigned char number[4];
    writeIntBE(number, 0, nextNumber);
    CRC32 whole;
    whole.update(number, 0, 4);
    log->seek(static_cast<int>(at + COMMIT_HEADER));
    data->writeLog(log, whole, err);
    if (!err)
        nodes->writeLog(log, whole, err);
    if (err)
        return false;
    int written = log->getPosition() - static_cast<int>(at) - COMMIT_HEADER;
    MASSERT(written == bytes);
    log->seek(static_cast<int>(at));
    log->writeInt(nextNumber, err);
    if (!err)
        log->writeInt(written, err);
    if (!err)
        log->writeInt(static_cast<int>(whole.value), err);
    if (!err && newRound) {
        unsigned char head[HEAD_SIZE];
        writeIntBE(head, 0, LOG_ROUND);
        writeIntBE(head, 4, static_cast<int>(at));
        writeIntBE(head, 8, nextNumber);
        CRC32 headCrc;
        headCrc.update(head, 0, 12);
        writeIntBE(head, 12, static_cast<int>(headCrc.value));
        log->seek(0);
        log->write(head, 0, HEAD_SIZE, err);
    }
    if (!err)
        log->flush(err);
    if (err || !log->sync(err))
        return false;
    if (newRound) {
        roundStart = static_cast<int>(at);
        roundBegan = now;
    }
    roundEnd = static_cast<int>(at) + COMMIT_HEADER + written;
    ++nextNumber;
    // Behind a new round's first commit the log holds only rounds that no longer replay: after a large commit the
    // file is cut back, unsynced (bytes a power loss brings back carry numbers of earlier commits).
    if (newRound && log->getLength() - roundEnd > SPARE_ROUNDS * static_cast<int64_t>(roundBytes.load()))
        return log->setLength(roundEnd, err);
    return true;
}

bool StoreFileSet::applyCommit(Exception*& err) {
    if (!checkOpen(err))
        return false;
    // Not synced: the log keeps the commit until its round ends.
    return data->apply(err) && nodes->apply(err);
}

bool StoreFileSet::clearLog(Exception*& err) {
    std::lock_guard<Mutex> hold(stepLock);
    if (!checkOpen(err))
        return false;
    pause();
    return true;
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
