// Power losses, torn writes, write errors, full storage and damaged files around a commit: the store always opens
// in the state before or after the commit, or refuses cleanly.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>

#include "StoreTestSupport.h"
#include "StoreWorkload.h"
#include "mapengine/RecordFile.h"
#include "mzip/CRC32.h"

namespace {

class StoreCrashTest : public CrashMediumTest {
protected:
    // A store with a few commits behind it, then one more commit's changes: the snapshot and models before and
    // after that commit, and the files the commit leaves when nothing goes wrong.
    void SetUp() override {
        CrashMediumTest::SetUp();
        ErrorHolder e;
        std::mt19937 random(42);
        StoreFileSet files;
        ASSERT_TRUE(files.open(String("m"), true, e.err));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(journalChanges(files, before, random, e.err));
            ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        }
        files.close();
        medium.crash();
        base = medium.snapshot();
        baseModel = before;
        warmUpSeed = random();
        if (overEarlierLog) {
            ASSERT_TRUE(openForCommit(files, before, e.err)) << e.message();
            files.close();
        }
        beforeFiles = {medium.durable("m.dat"), medium.durable("m.nod")};
        after = before;
        workloadSeed = random();
        runCommit(after, e.err);
        ASSERT_EQ(e.err, nullptr) << e.message();
        afterFiles = {medium.durable("m.dat"), medium.durable("m.nod")};
        ASSERT_NE(afterFiles, beforeFiles);
        // Over an earlier log, the commit's own log ends before that one's bytes do.
        if (overEarlierLog) {
            const std::string log = medium.image("m.tlg");
            ASSERT_GT(log.size(), 12 + static_cast<size_t>(intAt(log, 4)));
        }
    }

    // Opens the store as the snapshot holds it; with overEarlierLog, one more commit follows in the same opening, so
    // that the next commit's log is written over the one it left. The model follows that commit.
    bool openForCommit(StoreFileSet& files, StoreModel& model, Exception*& err) {
        if (!files.open(String("m"), false, err))
            return false;
        if (!overEarlierLog)
            return true;
        std::mt19937 random(warmUpSeed);
        for (int round = 0; round < 6; ++round)
            if (!journalChanges(files, model, random, err))
                return false;
        return commitFiles(files, err);
    }

    // From the snapshot: opens the store, journals the commit's changes and commits. True when all steps ran.
    bool runCommit(StoreModel& model, Exception*& err, long crashAt = 0, long failAt = 0, int64_t capacity = 0) {
        medium.restore(base);
        std::mt19937 random(workloadSeed);
        StoreFileSet files;
        // The commit that openForCommit may run changes a model of its own, equal to the one given afterwards.
        StoreModel opened = baseModel;
        if (!openForCommit(files, opened, err))
            return false;
        // Several rounds of changes, so that the log spans many blocks.
        for (int round = 0; round < 4; ++round)
            if (!journalChanges(files, model, random, err))
                return false;
        medium.crashAt = crashAt ? medium.operations + crashAt : 0;
        medium.failAt = failAt ? medium.operations + failAt : 0;
        if (capacity)
            medium.capacity = static_cast<int64_t>(beforeFiles.first.size() + beforeFiles.second.size()) + capacity;
        return commitFiles(files, err);
    }

    // Opens the store as it is on the medium and checks that it is wholly the state before or wholly the one after.
    void expectBeforeOrAfter(const std::string& context) {
        ErrorHolder e;
        StoreFileSet files;
        ASSERT_TRUE(files.open(String("m"), false, e.err)) << context << ": " << e.message();
        std::pair<std::string, std::string> now = {medium.image("m.dat"), medium.image("m.nod")};
        bool isAfter = now == afterFiles;
        ASSERT_TRUE(isAfter || now == beforeFiles) << context << ": the files are neither before nor after";
        EXPECT_EQ(differences(files, isAfter ? after : before), "") << context;
        EXPECT_EQ(medium.image("m.tlg"), "") << context;
    }

    CrashMedium::FileState logState() { return medium.snapshot()["m.tlg"]; }

    std::map<std::string, CrashMedium::FileState> base;
    // The model of the snapshot, and whether the commit under test follows another in the same opening.
    StoreModel baseModel;
    bool overEarlierLog = false;
    unsigned warmUpSeed = 0;
    StoreModel before;
    StoreModel after;
    std::pair<std::string, std::string> beforeFiles;
    std::pair<std::string, std::string> afterFiles;
    unsigned workloadSeed = 0;
};

// The commit under test either follows the opening, with the log emptied by it, or follows another commit in the
// same opening and is written over the log that one left.
class StoreCommitCrashTest : public StoreCrashTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        overEarlierLog = GetParam();
        StoreCrashTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Logs, StoreCommitCrashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OverAnEarlierLog" : "AfterOpening");
                         });

// The medium itself: a length set without a sync is either lost or kept whole by a power loss, so that a store
// which trusts an unsynced truncation or growth shows up in the crash tests.
TEST(CrashMedium, AnUnsyncedLengthIsKeptWholeOrLostUntilTheSync) {
    CrashMedium medium;
    bool created = false;
    std::unique_ptr<StoreMediumFile> file(medium.open(String("f"), 3, created));
    ASSERT_TRUE(file);
    const std::string bytes(1000, 'x');
    // The file holds 1000 synced bytes.
    auto settle = [&] {
        return file->setLength(1000) && file->write(0, reinterpret_cast<const unsigned char*>(bytes.data()), 1000) &&
               file->sync();
    };
    ASSERT_TRUE(settle());
    ASSERT_TRUE(medium.syncFolder(String("f")));
    struct Row {
        const char* name;
        int64_t length;
    };
    for (Row row : {Row{"truncation", 100}, Row{"growth", 3000}}) {
        ASSERT_TRUE(file->setLength(row.length)) << row.name;
        medium.crash();
        EXPECT_EQ(file->length(), 1000) << row.name << ": a plain crash keeps the synced length";
        std::set<int64_t> seen;
        for (unsigned seed = 1; seed <= 16; ++seed) {
            ASSERT_TRUE(settle());
            ASSERT_TRUE(file->setLength(row.length)) << row.name;
            std::mt19937 torn(seed);
            medium.crash(&torn);
            seen.insert(file->length());
            EXPECT_EQ(medium.image("f").substr(0, 100), bytes.substr(0, 100)) << row.name;
        }
        EXPECT_EQ(seen, (std::set<int64_t>{1000, row.length})) << row.name << ": a torn crash keeps one or the other";
        ASSERT_TRUE(file->setLength(row.length)) << row.name;
        ASSERT_TRUE(file->sync()) << row.name;
        medium.crash();
        EXPECT_EQ(file->length(), row.length) << row.name << ": after the sync the new length stays";
        ASSERT_TRUE(settle());
    }
}

// A log whose header's check value proves its contents whole: the next opening replays it.
bool logIsComplete(const std::string& log) {
    if (log.size() < 12 || intAt(log, 0) != 2)
        return false;
    int size = intAt(log, 4);
    if (size < 0 || static_cast<size_t>(size) + 12 > log.size())
        return false;
    CRC32 crc;
    crc.update(reinterpret_cast<const unsigned char*>(log.data()), 12, size);
    return crc.value == static_cast<uint32_t>(intAt(log, 8));
}

TEST_P(StoreCommitCrashTest, APowerLossAtEveryOperationOfTheCommitAndOfTheReplay) {
    int crashPoints = 0;
    int replayed = 0;
    for (long n = 1;; ++n) {
        ErrorHolder e;
        StoreModel model = before;
        bool finished = runCommit(model, e.err, n);
        medium.crash();
        std::string context = "crash at " + std::to_string(n);
        if (logIsComplete(medium.durable("m.tlg"))) {
            // Now lose power at each operation of the replay as well; the next opening still replays.
            auto crashed = medium.snapshot();
            for (long m = 1;; ++m) {
                medium.restore(crashed);
                medium.crashAt = m;
                ErrorHolder open;
                StoreFileSet files;
                bool opened = files.open(String("m"), false, open.err);
                files.close();
                medium.crash();
                expectBeforeOrAfter(context + ", replay crash at " + std::to_string(m));
                ++replayed;
                if (opened)
                    break;
            }
            medium.restore(crashed);
        }
        expectBeforeOrAfter(context);
        ++crashPoints;
        if (finished)
            break;
    }
    EXPECT_GT(crashPoints, 10);
    EXPECT_GT(replayed, 5);
}

TEST_P(StoreCommitCrashTest, TornWritesOfUnsyncedBlocksNeverMixTheStates) {
    for (long n = 1;; ++n) {
        bool finished = false;
        for (unsigned seed = 1; seed <= 8; ++seed) {
            ErrorHolder e;
            StoreModel model = before;
            finished = runCommit(model, e.err, n);
            std::mt19937 torn(seed * 1000 + static_cast<unsigned>(n));
            medium.crash(&torn);
            expectBeforeOrAfter("torn crash at " + std::to_string(n) + ", seed " + std::to_string(seed));
        }
        if (finished)
            break;
    }
}

// The log is made durable by one sync: a power loss before it has ended may keep the log's header but not all of its
// blocks. Its check value then fails, and the next opening leaves the record files as they were before the commit.
TEST_P(StoreCommitCrashTest, ATornLogWhoseCheckValueFailsIsNotReplayed) {
    int tornLogs = 0;
    for (long n = 1;; ++n) {
        bool finished = false;
        for (unsigned seed = 1; seed <= 8; ++seed) {
            ErrorHolder e;
            StoreModel model = before;
            finished = runCommit(model, e.err, n);
            std::mt19937 torn(seed * 7919 + static_cast<unsigned>(n));
            medium.crash(&torn);
            std::string log = medium.durable("m.tlg");
            if (log.size() < 12 || intAt(log, 0) != 2 || logIsComplete(log))
                continue;
            ++tornLogs;
            std::string context = "torn log at " + std::to_string(n) + ", seed " + std::to_string(seed);
            expectBeforeOrAfter(context);
            EXPECT_EQ(std::make_pair(medium.image("m.dat"), medium.image("m.nod")), beforeFiles) << context;
        }
        if (finished)
            break;
    }
    EXPECT_GT(tornLogs, 0);
}

TEST_P(StoreCommitCrashTest, AWriteErrorAtEveryOperationEndsTheCommitWithAnError) {
    for (long n = 1;; ++n) {
        ErrorHolder e;
        StoreModel model = before;
        bool finished = runCommit(model, e.err, 0, n);
        if (finished)
            break;
        std::string m = e.message();
        EXPECT_TRUE(isWriteFailure(m)) << "failure at " << n << ": " << m;
        // The store closes its files on an error; the next opening, with or without a power loss, finds either state.
        auto failed = medium.snapshot();
        expectBeforeOrAfter("failure at " + std::to_string(n));
        medium.restore(failed);
        medium.crash();
        expectBeforeOrAfter("failure and power loss at " + std::to_string(n));
    }
}

TEST_P(StoreCommitCrashTest, FullStorageEndsTheCommitWithAnError) {
    int failures = 0;
    for (int64_t room = 0; room < 40000; room += 97) {
        ErrorHolder e;
        StoreModel model = before;
        if (runCommit(model, e.err, 0, 0, room))
            continue;
        ++failures;
        std::string m = e.message();
        EXPECT_TRUE(isWriteFailure(m)) << room << ": " << m;
        // Opening on the still full storage may fail while replaying; a complete log then stays for the next opening.
        {
            ErrorHolder full;
            StoreFileSet files;
            if (!files.open(String("m"), false, full.err)) {
                std::string f = full.message();
                EXPECT_TRUE(isWriteFailure(f)) << f;
            }
        }
        medium.capacity = 0;
        expectBeforeOrAfter("room " + std::to_string(room));
    }
    EXPECT_GT(failures, 0);
}

// Damaged files open with a clean error or open and read records with clean errors; a fresh store can always be
// made in their place. A damaged log fails its check value: it is not replayed, and the files keep the state before
// the commit.
TEST_F(StoreCrashTest, DamagedFilesFailCleanly) {
    std::mt19937 random(9);
    const char* names[] = {"m.dat", "m.nod", "m.tlg"};
    int logsIgnored = 0;
    for (int round = 0; round < 300; ++round) {
        medium.restore(base);
        std::string name = names[round % 3];
        if (name == "m.tlg") {
            // A complete log to damage: the commit stopped after writing it.
            ErrorHolder e;
            StoreModel model = before;
            std::mt19937 seeded(workloadSeed);
            StoreFileSet files;
            ASSERT_TRUE(files.open(String("m"), false, e.err));
            for (int changes = 0; changes < 4; ++changes)
                ASSERT_TRUE(journalChanges(files, model, seeded, e.err));
            ASSERT_TRUE(files.prepareCommit(e.err) && files.writeLog(e.err));
        }
        std::string bytes = medium.durable(name).empty() ? medium.image(name) : medium.durable(name);
        ASSERT_FALSE(bytes.empty());
        damageBytes(bytes, round, random);
        medium.setBytes(name, bytes);
        ErrorHolder e;
        StoreFileSet files;
        if (!files.open(String("m"), false, e.err)) {
            std::string m = e.message();
            EXPECT_TRUE(m.rfind("CRC failed", 0) == 0 || m.rfind("Decompression error @ ", 0) == 0 ||
                        m.rfind("File corrupt @ ", 0) == 0 || m.rfind("EOF reached @ ", 0) == 0 ||
                        m.rfind("No directory", 0) == 0)
                << name << " round " << round << ": " << m;
        } else {
            if (name == "m.tlg") {
                EXPECT_EQ(std::make_pair(medium.image("m.dat"), medium.image("m.nod")), beforeFiles) << round;
                ++logsIgnored;
            }
            for (int k = 0; k < 2; ++k) {
                RecordFile* file = k == 0 ? files.getDataFile() : files.getNodeFile();
                for (const auto& entry : after.records[k]) {
                    ErrorHolder read;
                    int length = 0;
                    file->readRecord(entry.first, &length, read.err);
                }
                ErrorHolder walk;
                file->walk(walk.err);
            }
        }
        files.close();
        ASSERT_TRUE(StoreFileSet::deleteFiles(String("m")));
        ErrorHolder fresh;
        ASSERT_TRUE(files.open(String("m"), true, fresh.err)) << fresh.message();
    }
    EXPECT_GT(logsIgnored, 90);
}

} // namespace
