// A child process commits to a store on disk in a loop and is killed at random moments; after every kill the
// store opens and holds exactly what its last commit described.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KilledCommitter.h"
#include "StoreTestSupport.h"
#include "mapengine/RecordFile.h"
#include "mapengine/StoreFileSet.h"
#include "support/DeviceRootScope.h"

namespace {

const int KILLS = 20;

// The bytes depend on the seed alone, so the checker rebuilds what a killed child wrote without
// being told. Lengths run from 0 to 2999. Even seeds give noise, odd ones runs of five equal
// letters: seed 17 starts with five 'r', then five 's'.
std::string recordFor(unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(random() % 3000, '\0');
    bool noisy = seed % 2 == 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(noisy ? random() : 'a' + (seed + i / 5) % 26);
    return bytes;
}

// The manifest (root slot 3 of the data file) lists every live record of the data file with the seed of its bytes.
std::vector<std::pair<int, unsigned>> readManifest(RecordFile* data, Exception*& err) {
    std::vector<std::pair<int, unsigned>> entries;
    // A root of 0 means no manifest was written yet, as in the round that fills a new store.
    if (data->getRoot(3) == 0)
        return entries;
    int length = 0;
    const unsigned char* bytes = data->readRecord(data->getRoot(3), &length, err);
    // Each entry is eight bytes, offset then seed, both big-endian. A failed read skips the loop
    // and returns an empty list, so the caller has to look at err to tell the two apart.
    for (int at = 0; bytes && at + 8 <= length; at += 8) {
        std::string s(reinterpret_cast<const char*>(bytes) + at, 8);
        entries.emplace_back(intAt(s, 0), static_cast<unsigned>(intAt(s, 4)));
    }
    return entries;
}

// Makes one commit: drops about a third of the listed records, adds one to four, then replaces the
// manifest and the node record. Root 1 of the data file carries the commit number, from which the
// seeds follow.
bool commitRound(StoreFileSet& files, std::mt19937& random, Exception*& err) {
    RecordFile* data = files.getDataFile();
    std::vector<std::pair<int, unsigned>> entries = readManifest(data, err);
    if (err)
        return false;
    int commit = data->getRoot(1) + 1;
    std::vector<std::pair<int, unsigned>> kept;
    for (const auto& entry : entries) {
        if (random() % 3 != 0)
            kept.push_back(entry);
        else if (data->remove(entry.first, err) == 0)
            return false;
    }
    for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n && !err; ++i) {
        // Sixteen seeds belong to each commit. New records take the first few and the node record
        // the last: commit 5 uses 80 to 83 at most, and 95 for the node.
        unsigned seed = static_cast<unsigned>(commit) * 16 + static_cast<unsigned>(i);
        std::string bytes = recordFor(seed);
        int offset = data->writeRecord(ubytes(bytes), static_cast<int>(bytes.size()), err);
        kept.emplace_back(offset, seed);
    }
    std::string manifest;
    for (const auto& entry : kept)
        manifest += bigEndian(entry.first) + bigEndian(static_cast<int>(entry.second));
    int old = data->getRoot(3);
    int written = err ? 0 : data->writeRecord(ubytes(manifest), static_cast<int>(manifest.size()), err);
    if (!err && old)
        data->remove(old, err);
    data->setRoot(3, written);
    data->setRoot(1, commit);
    std::string node = recordFor(static_cast<unsigned>(commit) * 16 + 15);
    RecordFile* nodes = files.getNodeFile();
    if (!err && nodes->getRoot(0))
        nodes->remove(nodes->getRoot(0), err);
    int nodeOffset = err ? 0 : nodes->writeRecord(ubytes(node), static_cast<int>(node.size()), err);
    nodes->setRoot(0, nodeOffset);
    // After an error the roots may already have been set to 0, so the round must end here, before
    // any commit step.
    if (err || !files.prepareCommit(err))
        return false;
    // The log has to be whole before the record files are touched: a kill during the apply is then
    // mended by replay at the next opening.
    return files.writeLog(err) && files.applyCommit(err) && files.clearLog(err);
}

// Opens the store and checks every record the manifest lists; the commit number, or -1 with a failure.
int checkStore(std::string& problem) {
    ErrorHolder e;
    // Opening also replays whatever whole commits the killed child left in the log.
    StoreFileSet files;
    if (!files.open(String("\\m"), false, e.err)) {
        problem = "open: " + e.message();
        return -1;
    }
    RecordFile* data = files.getDataFile();
    int commit = data->getRoot(1);
    for (const auto& entry : readManifest(data, e.err)) {
        int length = 0;
        const unsigned char* bytes = data->readRecord(entry.first, &length, e.err);
        if (!bytes || std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) !=
                          recordFor(entry.second)) {
            problem = "record " + std::to_string(entry.first) + " of commit " + std::to_string(commit);
            return -1;
        }
    }
    // The expected node bytes come from the data file's commit number, so two files standing at
    // different commits fail here.
    std::string node = recordFor(static_cast<unsigned>(commit) * 16 + 15);
    int length = 0;
    const unsigned char* bytes = files.getNodeFile()->readRecord(files.getNodeFile()->getRoot(0), &length, e.err);
    if (!bytes || std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) != node) {
        problem = "node record of commit " + std::to_string(commit) + " " + e.message();
        return -1;
    }
    // Every slot of the data file, used or free, reads.
    data->walk(e.err);
    if (e.err) {
        problem = "walk: " + e.message();
        return -1;
    }
    return commit;
}

TEST(StoreKillTest, AKilledCommitterLeavesAStoreThatOpensWhole) {
    DeviceRootScope root;
    StoreFileSet::setCommitWait(0);
    {
        // This scope closes the files before the first child opens the same store.
        ErrorHolder e;
        StoreFileSet files;
        ASSERT_TRUE(files.open(String("\\m"), true, e.err)) << e.message();
        std::mt19937 random(1);
        ASSERT_TRUE(commitRound(files, random, e.err)) << e.message();
    }
    std::mt19937 timing(2026);
    int last = 0;
    int advanced = 0;
    for (int round = 0; round < KILLS; ++round) {
        int status = 0;
        const bool started = killtest::killDuringLoop(
            [&](auto tick) {
                std::mt19937 random(static_cast<unsigned>(round) + 100);
                Exception* err = nullptr;
                StoreFileSet files;
                // _exit ends the child without running the parent's exit handlers, and its status
                // shows up in the assertion on WIFSIGNALED below.
                if (!files.open(String("\\m"), false, err))
                    _exit(2);
                do
                    tick();
                while (commitRound(files, random, err));
            },
            static_cast<useconds_t>(2000 + timing() % 40000), round % 2 == 1, status);
        ASSERT_TRUE(started) << "the child did not reach its loop within 10 s";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        std::string problem;
        int commit = checkStore(problem);
        // A commit once seen after reopening must not disappear later. The -1 of a failed check is
        // below any earlier number, so it fails here too.
        ASSERT_GE(commit, last) << problem;
        advanced += commit > last;
        last = commit;
    }
    EXPECT_GT(advanced, 0);
    StoreFileSet::setCommitWait(200);
}

} // namespace
