// Power losses, torn writes, write errors and damaged files around a commit of the object store: reopened, it
// holds exactly every layer's records of before or of after the commit, or refuses cleanly.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "PersistentStoreWorkload.h"
#include "StoreTestSupport.h"
#include "mbase/MemoryManager.h"

namespace {

// Every test starts from one stored state and runs the same commit with a different fault. SetUp
// records the record files before and after that commit, and runCommit repeats it from the
// snapshot with the same seed, so the outcome can be compared byte for byte. expectBeforeOrAfter
// then reopens the store and accepts just these two states.
class PersistentStoreCrashTest : public CrashMediumTest {
protected:
    void SetUp() override {
        CrashMediumTest::SetUp();
        std::mt19937 random(17);
        {
            PersistentObjectStore store(&pool);
            ASSERT_TRUE(store.openFiles("m", 3, true));
            ASSERT_TRUE(store.configure(WORKLOAD_BITS, 2, 5, 4, WORKLOAD_DEPTHS.data()));
            for (int round = 0; round < 3; ++round) {
                stageChanges(store, before, random, 50, 300);
                store.commit();
                ASSERT_TRUE(store.commitAll());
            }
        }
        medium.crash();
        // The opening replays the log into the record files and empties it.
        beforeFiles = filesAfterOpening();
        // Taken after that opening, so a later run starts with no earlier commit left to replay.
        base = medium.snapshot();
        after = before;
        // Drawn once and reused by each runCommit, which makes the staged changes identical; with
        // other changes afterFiles would match no later run.
        workloadSeed = random();
        ASSERT_TRUE(runCommit(after));
        medium.crash();
        afterFiles = filesAfterOpening();
        // If the commit left the files as they were, the two states could not be told apart and
        // the comparisons would prove nothing.
        ASSERT_NE(afterFiles, beforeFiles);
    }

    // The record files as the next opening leaves them.
    std::pair<std::string, std::string> filesAfterOpening() {
        PersistentObjectStore store(&pool);
        EXPECT_TRUE(store.openFiles("m", 3, false)) << messageOf(store.getError());
        store.closeFiles();
        return {medium.image("m.dat"), medium.image("m.nod")};
    }

    // From the snapshot: opens the store, stages the commit's changes (moves, removals, new objects in every
    // layer) and commits. True when every step ran.
    bool runCommit(LayerModel& model, long crashAt = 0, long failAt = 0, std::string* error = nullptr,
                   int64_t room = -1) {
        medium.restore(base);
        // Room counts bytes beyond the two record files: with files of 9000 and 3000 bytes and a
        // room of 331 the capacity is 12331. A negative room sets 0, with which the commit in
        // SetUp has to succeed.
        medium.capacity = room >= 0 ? static_cast<int64_t>(beforeFiles.first.size() + beforeFiles.second.size()) + room : 0;
        std::mt19937 random(workloadSeed);
        PersistentObjectStore store(&pool);
        if (!store.openFiles("m", 3, false) || !store.openTree())
            return false;
        stageChanges(store, model, random, 30, 300);
        // Faults are armed after opening and staging and count from there: with 40 operations
        // done, a crashAt of 3 becomes 43. An argument of 0 leaves the fault off.
        medium.crashAt = crashAt ? medium.operations + crashAt : 0;
        medium.failAt = failAt ? medium.operations + failAt : 0;
        store.commit();
        bool done = store.commitAll();
        if (error && store.getError())
            *error = messageOf(store.getError());
        // Disarmed before the store is destroyed and before the caller reopens, so the fault can
        // strike only within the commit.
        medium.crashAt = medium.failAt = 0;
        medium.capacity = 0;
        return done;
    }

    // Opening comes first because it replays a log left behind; only then are the files compared.
    // The state whose bytes match also picks the model for the records, so right bytes with
    // unreadable or wrong records still fail.
    void expectBeforeOrAfter(const std::string& context) {
        PersistentObjectStore store(&pool);
        ASSERT_TRUE(store.openFiles("m", 3, false) && store.openTree())
            << context << ": " << messageOf(store.getError());
        std::pair<std::string, std::string> now = {medium.image("m.dat"), medium.image("m.nod")};
        bool isAfter = now == afterFiles;
        ASSERT_TRUE(isAfter || now == beforeFiles) << context << ": the files are neither before nor after";
        ASSERT_TRUE(loadEverything(store)) << context;
        EXPECT_EQ(storeDifferences(store, isAfter ? after : before), "") << context;
    }

    // Outlives the stores that use it, since these are locals of the methods and tests.
    MemoryManager pool{4096};
    std::map<std::string, CrashMedium::FileState> base;
    LayerModel before;
    LayerModel after;
    std::pair<std::string, std::string> beforeFiles;
    std::pair<std::string, std::string> afterFiles;
    unsigned workloadSeed = 0;
};

// The crash point moves on by one until a commit finishes untouched, so no operation count has to
// be known here. That last, complete run is checked too.
TEST_F(PersistentStoreCrashTest, APowerLossAtEveryOperationOfTheCommitAndOfTheReplay) {
    int crashPoints = 0;
    for (long n = 1;; ++n) {
        LayerModel model = before;
        bool finished = runCommit(model, n);
        medium.crash();
        std::string context = "crash at " + std::to_string(n);
        auto crashed = medium.snapshot();
        // With a commit to replay, lose power at each operation of the replay as well.
        bool complete = wholeCommits(medium.durable("m.tlg")) > 0;
        for (long m = 1; complete; ++m) {
            medium.restore(crashed);
            medium.crashAt = m;
            bool opened;
            {
                PersistentObjectStore store(&pool);
                opened = store.openFiles("m", 3, false);
            }
            medium.crashAt = 0;
            medium.crash();
            expectBeforeOrAfter(context + ", reopening crash at " + std::to_string(m));
            // An opening that succeeded ran past its last operation before the crash point, so a
            // larger m would add nothing.
            if (opened)
                break;
        }
        // The checks above reopened and changed the medium; this one needs the state right after
        // the first crash.
        medium.restore(crashed);
        expectBeforeOrAfter(context);
        ++crashPoints;
        if (finished)
            break;
    }
    EXPECT_GT(crashPoints, 10);
}

// Four seeds tear the same crash point in different ways. The seed mixes in n, so seed 2 at
// operation 3 gives 15841 and a failing case can be repeated from its message.
TEST_F(PersistentStoreCrashTest, TornWritesNeverMixTheStates) {
    for (long n = 1;; ++n) {
        bool finished = false;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            LayerModel model = before;
            finished = runCommit(model, n);
            std::mt19937 torn(seed * 7919 + static_cast<unsigned>(n));
            medium.crash(&torn);
            expectBeforeOrAfter("torn crash at " + std::to_string(n) + ", seed " + std::to_string(seed));
        }
        if (finished)
            break;
    }
}

TEST_F(PersistentStoreCrashTest, AWriteErrorAtEveryOperationIsAStoreErrorAndLeavesEitherState) {
    for (long n = 1;; ++n) {
        LayerModel model = before;
        std::string error;
        if (runCommit(model, 0, n, &error))
            break;
        EXPECT_TRUE(isWriteFailure(error)) << "failure at " << n << ": " << error;
        auto failed = medium.snapshot();
        expectBeforeOrAfter("failure at " + std::to_string(n));
        // The check before has already reopened the store, so the failed state is put back before
        // the power loss is tried on it.
        medium.restore(failed);
        medium.crash();
        expectBeforeOrAfter("failure and power loss at " + std::to_string(n));
    }
}

TEST_F(PersistentStoreCrashTest, FullStorageIsAStoreErrorAndLeavesEitherState) {
    int failures = 0;
    // The step of 331 gives 61 sizes from 0 to 19860; those with enough room for the commit are
    // skipped.
    for (int64_t room = 0; room < 20000; room += 331) {
        LayerModel model = before;
        std::string error;
        if (runCommit(model, 0, 0, &error, room))
            continue;
        ++failures;
        EXPECT_TRUE(isWriteFailure(error)) << room << ": " << error;
        expectBeforeOrAfter("room " + std::to_string(room));
    }
    EXPECT_GT(failures, 0);
}

bool acceptedError(const std::string& m) {
    const char* prefixes[] = {"CRC failed", "Decompression error @ ", "File corrupt", "EOF reached @ ",
                              "No directory", "Cannot open a tree in an empty file."};
    // Searching backwards from position 0 can match only at the start, so a position after the
    // prefix is accepted and an empty message is not.
    for (const char* p : prefixes)
        if (m.rfind(p, 0) == 0)
            return true;
    return false;
}

// Damage in records, directories, trailers, nodes, pages and the log: the store opens and loads, or stops with a
// clean error; a fresh store can be made in its place.
TEST_F(PersistentStoreCrashTest, DamagedFilesFailCleanly) {
    std::mt19937 random(5);
    const char* names[] = {"m.dat", "m.nod"};
    int refused = 0;
    for (int round = 0; round < 240; ++round) {
        medium.restore(base);
        std::string name = names[round % 2];
        std::string bytes = medium.durable(name);
        ASSERT_FALSE(bytes.empty());
        damageBytes(bytes, round, random);
        medium.setBytes(name, bytes);
        {
            PersistentObjectStore store(&pool);
            bool ok = store.openFiles("m", 3, false) && store.openTree() && loadEverything(store);
            // The model's key is layer first, then id, while the lookup takes the id first.
            // Lookups are queued even when the opening or loading has failed.
            for (const auto& entry : before)
                store.queueIdLookup(entry.first.second, entry.first.first);
            ok = ok && store.loadQueued();
            if (ok) {
                // Damage that reading did not meet may show up only when the store is changed, so
                // a layer is deleted and committed as well. Even rounds damage m.dat and delete
                // layer 0 or 2, odd ones m.nod and layer 1 or 3.
                store.commit();
                ok = store.deleteLayer(round % 4) && store.commitAll();
            }
            if (!ok) {
                ++refused;
                std::string m = messageOf(store.getError());
                EXPECT_TRUE(acceptedError(m)) << name << " round " << round << ": " << m;
                EXPECT_FALSE(store.getFiles().isOpen());
            }
        }
        // The damaged store went out of scope above, so its files are deleted with no store object
        // left on them.
        ASSERT_TRUE(StoreFileSet::deleteFiles("m"));
        PersistentObjectStore fresh(&pool);
        ASSERT_TRUE(fresh.openFiles("m", 3, true)) << round;
        ASSERT_TRUE(fresh.configure(WORKLOAD_BITS, 2, 5, 4, WORKLOAD_DEPTHS.data()));
        ASSERT_TRUE(fresh.commitAll());
    }
    // More than a quarter of the 240 rounds must be refused, or the damage would hardly be
    // reaching the checks.
    EXPECT_GT(refused, 60);
}

}  // namespace
