// test-shards: 2
// Power losses, torn writes, write errors, full storage and damaged files around a commit: the store always opens
// in the state before or after the commit, or refuses cleanly.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StoreTestSupport.h"
#include "StoreWorkload.h"
#include "mapengine/RecordFile.h"
#include "mzip/CRC32.h"

namespace {

// Where the commit under test lands in the log: commits before it in the same opening (each of so many rounds of
// changes), the length at which a round of the log ends, and the commits of the round that the commit ends.
struct LogLayout {
    const char* name;
    std::vector<int> earlierCommits;
    int roundBytes;
    int commitsInRound;
};

const LogLayout AFTER_OPENING{"AfterOpening", {}, 256 * 1024, 1};

class StoreCrashTest : public CrashMediumTest {
protected:
    // A store with a few commits behind it, then one more commit's changes: the snapshot and models before and
    // after that commit, and the files the commit leaves when nothing goes wrong.
    void SetUp() override {
        CrashMediumTest::SetUp();
        StoreFileSet::setRoundBytes(layout.roundBytes);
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
        // The opening replays the log into the record files and empties it.
        filesAfterOpening();
        base = medium.snapshot();
        baseModel = before;
        earlierSeed = random();
        if (!layout.earlierCommits.empty()) {
            ASSERT_TRUE(openForCommit(files, before, e.err)) << e.message();
            files.close();
        }
        beforeFiles = filesAfterOpening();
        after = before;
        workloadSeed = random();
        runCommit(after, e.err);
        ASSERT_EQ(e.err, nullptr) << e.message();
        const std::string log = medium.image("m.tlg");
        ASSERT_EQ(wholeCommits(log), layout.commitsInRound);
        headStart = intAt(log, 4);
        medium.crash();
        afterFiles = filesAfterOpening();
        ASSERT_NE(afterFiles, beforeFiles);
    }

    // The record files as the next opening leaves them.
    std::pair<std::string, std::string> filesAfterOpening() {
        ErrorHolder e;
        StoreFileSet files;
        EXPECT_TRUE(files.open(String("m"), false, e.err)) << e.message();
        files.close();
        return {medium.image("m.dat"), medium.image("m.nod")};
    }

    // Opens the store as the snapshot holds it and runs the layout's earlier commits; the model follows them.
    bool openForCommit(StoreFileSet& files, StoreModel& model, Exception*& err) {
        if (!files.open(String("m"), false, err))
            return false;
        std::mt19937 random(earlierSeed);
        for (int rounds : layout.earlierCommits) {
            for (int round = 0; round < rounds; ++round)
                if (!journalChanges(files, model, random, err))
                    return false;
            if (!commitFiles(files, err))
                return false;
        }
        return true;
    }

    // From the snapshot: opens the store, journals the commit's changes and commits. True when all steps ran.
    bool runCommit(StoreModel& model, Exception*& err, long crashAt = 0, long failAt = 0, int64_t capacity = 0) {
        medium.restore(base);
        std::mt19937 random(workloadSeed);
        StoreFileSet files;
        // The earlier commits change a model of their own, equal to the one given afterwards.
        StoreModel opened = baseModel;
        if (!openForCommit(files, opened, err))
            return false;
        logBeforeCommit = medium.durable("m.tlg");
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

    LogLayout layout = AFTER_OPENING;
    std::map<std::string, CrashMedium::FileState> base;
    StoreModel baseModel;
    unsigned earlierSeed = 0;
    // The durable log as the commit under test began, and where the log's round starts after that commit.
    std::string logBeforeCommit;
    int headStart = 0;
    StoreModel before;
    StoreModel after;
    std::pair<std::string, std::string> beforeFiles;
    std::pair<std::string, std::string> afterFiles;
    unsigned workloadSeed = 0;
};

// The commit under test follows the opening; or another commit in the same round of the log; or it starts a new
// round (with the record files synced first), placed behind the round before it or at the log's start below it.
class StoreCommitCrashTest : public StoreCrashTest, public ::testing::WithParamInterface<LogLayout> {
protected:
    void SetUp() override {
        layout = GetParam();
        StoreCrashTest::SetUp();
        if (HasFatalFailure())
            return;
        if (std::string(layout.name) == "NewRoundBehindTheLast")
            ASSERT_GT(headStart, 16);
        else
            ASSERT_EQ(headStart, 16);
    }
};

INSTANTIATE_TEST_SUITE_P(Logs, StoreCommitCrashTest,
                         ::testing::Values(AFTER_OPENING, LogLayout{"InARound", {6}, 256 * 1024, 2},
                                           LogLayout{"NewRoundBehindTheLast", {6}, 1, 1},
                                           LogLayout{"NewRoundAtTheStart", {8, 1}, 1, 1}),
                         [](const ::testing::TestParamInfo<LogLayout>& info) { return std::string(info.param.name); });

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

TEST_P(StoreCommitCrashTest, APowerLossAtEveryOperationOfTheCommitAndOfTheReplay) {
    int crashPoints = 0;
    int replayed = 0;
    for (long n = 1;; ++n) {
        ErrorHolder e;
        StoreModel model = before;
        bool finished = runCommit(model, e.err, n);
        medium.crash();
        std::string context = "crash at " + std::to_string(n);
        if (wholeCommits(medium.durable("m.tlg")) > 0) {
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

// The process is killed at every operation of the commit (what it wrote stays in the page cache, the log's last
// bytes perhaps not yet durable); then the power fails, plainly and torn, at every operation of the next opening.
TEST_P(StoreCommitCrashTest, AKillDuringTheCommitThenAPowerLossDuringTheNextOpening) {
    int opened = 0;
    for (long n = 1;; ++n) {
        ErrorHolder e;
        StoreModel model = before;
        bool finished = runCommit(model, e.err, n);
        medium.kill();
        auto killed = medium.snapshot();
        for (long m = 1;; ++m) {
            bool reopened = false;
            for (unsigned seed = 0; seed <= 2; ++seed) {
                medium.restore(killed);
                medium.crashAt = m;
                ErrorHolder open;
                StoreFileSet files;
                reopened = files.open(String("m"), false, open.err);
                files.close();
                std::mt19937 torn(seed * 131 + static_cast<unsigned>(m));
                medium.crash(seed ? &torn : nullptr);
                expectBeforeOrAfter("kill at " + std::to_string(n) + ", power loss at " + std::to_string(m) +
                                    (seed ? ", torn " + std::to_string(seed) : std::string()));
                if (HasFatalFailure())
                    return;
            }
            ++opened;
            if (reopened)
                break;
        }
        if (finished)
            break;
    }
    EXPECT_GT(opened, 10);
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

// The commit is made durable by one sync of the log: a power loss before it has ended may keep some of its blocks but
// not all of them. Its check value then fails, and the next opening leaves the record files as they were before it.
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
            // Some of the commit's blocks reached storage, but not all of them.
            bool replays = log.size() >= 16 && intAt(log, 4) == headStart && wholeCommits(log) == layout.commitsInRound;
            if (log == logBeforeCommit || replays)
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
