// The store's three files: opening with replay, the commit steps, and the bytes they leave on storage.
#include "mapengine/StoreFileSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "StoreWorkload.h"
#include "mapengine/BufferedStoreFile.h"
#include "mapengine/RecordFile.h"
#include "support/DeviceRootScope.h"
#include "support/FileCallTrace.h"
#include "support/PythonBytes.h"
#include "support/TempDir.h"

namespace {

// The steps most cases share. Each ends the test at its first failure when wrapped in ASSERT_NO_FATAL_FAILURE. The
// file set stays in the test body, so that it closes while the crash medium is still current.
class StoreFileSetTest : public CrashMediumTest {
protected:
    // Creates the store "m", with changes drawn from the given seed.
    void openNew(StoreFileSet& files, unsigned seed) {
        random.seed(seed);
        ASSERT_TRUE(files.open(String("m"), true, e.err)) << e.message();
    }
    // Commits one round of changes whole and keeps the record files' bytes after it.
    void commitRound(StoreFileSet& files) {
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        committedDat = medium.image("m.dat");
        committedNod = medium.image("m.nod");
    }
    // Journals rounds of changes and writes their log without applying it, then closes the files: the store as a
    // power loss right after the log's sync leaves it.
    void leaveLog(StoreFileSet& files, int rounds = 1) {
        for (int round = 0; round < rounds; ++round)
            ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        ASSERT_TRUE(files.prepareCommit(e.err)) << e.message();
        ASSERT_TRUE(files.writeLog(e.err)) << e.message();
        files.close();
    }

    ErrorHolder e;
    StoreModel model;
    std::mt19937 random;
    std::string committedDat;
    std::string committedNod;
};

TEST_F(StoreFileSetTest, ACommitWithNothingJournaledWritesNoLog) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 0));
    medium.writes.clear();
    EXPECT_FALSE(files.prepareCommit(e.err));
    EXPECT_EQ(e.err, nullptr);
    EXPECT_TRUE(medium.writes.empty());
    EXPECT_EQ(medium.image("m.tlg"), "");
}

TEST_F(StoreFileSetTest, CommittedRecordsOutliveTheFiles) {
    {
        StoreFileSet files;
        ASSERT_NO_FATAL_FAILURE(openNew(files, 1));
        for (int i = 0; i < 5; ++i)
            ASSERT_NO_FATAL_FAILURE(commitRound(files));
    }
    medium.crash();
    StoreFileSet files;
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

TEST_F(StoreFileSetTest, ALogWithoutItsCompletionMarkIsIgnoredAndEmptied) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 2));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    StoreModel before = model;
    ASSERT_NO_FATAL_FAILURE(leaveLog(files));
    std::string log = medium.image("m.tlg");
    medium.setBytes("m.tlg", bigEndian(0) + log.substr(4));
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(medium.image("m.dat"), committedDat);
    EXPECT_EQ(medium.image("m.nod"), committedNod);
    EXPECT_EQ(medium.image("m.tlg"), "");
    EXPECT_EQ(differences(files, before), "");
}

TEST_F(StoreFileSetTest, ACompleteLogIsReplayedAtTheNextOpening) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 3));
    ASSERT_NO_FATAL_FAILURE(leaveLog(files));
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

// A log as earlier versions wrote it: mark 1, contents made durable before the mark, no check value of the whole.
std::string inEarlierForm(const std::string& log) {
    return bigEndian(1) + log.substr(12);
}

// A damaged second section of an earlier log stops the opening before the first section is applied, so the two
// files never hold different commits.
TEST_F(StoreFileSetTest, ADamagedNodeSectionLeavesBothFilesAsTheyWere) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 4));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    ASSERT_NO_FATAL_FAILURE(leaveLog(files));
    std::string log = inEarlierForm(medium.image("m.tlg"));
    // Walk over the data section to the first data byte of the node section's first entry.
    size_t at = 4;
    int count = intAt(log, at + 4);
    at += 8;
    for (int i = 0; i < count; ++i)
        at += 12 + static_cast<size_t>(intAt(log, at + 4));
    at += 4;
    ASSERT_GT(intAt(log, at + 4), 0);
    log[at + 8 + 12] = static_cast<char>(log[at + 8 + 12] ^ 1);
    medium.setBytes("m.tlg", log);
    EXPECT_FALSE(files.open(String("m"), false, e.err));
    EXPECT_EQ(e.message(), "CRC failed");
    EXPECT_EQ(medium.image("m.dat"), committedDat);
    EXPECT_EQ(medium.image("m.nod"), committedNod);
}

TEST_F(StoreFileSetTest, AWholeLogOfTheEarlierFormIsReplayed) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 6));
    ASSERT_NO_FATAL_FAILURE(leaveLog(files));
    medium.setBytes("m.tlg", inEarlierForm(medium.image("m.tlg")));
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

// A log is made durable by one sync: a power loss during it may keep any mix of its blocks, the previous log's
// blocks and zeros. Unless its check value proves the contents whole, the log is ignored and emptied, and the
// record files keep the state before the commit.
TEST_F(StoreFileSetTest, ALogWhoseCheckValueFailsIsNotReplayed) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 7));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    StoreModel before = model;
    // A large commit, so that its log spans several 512-byte blocks. It is written over the first commit's log,
    // whose bytes may still follow it in the file.
    ASSERT_NO_FATAL_FAILURE(leaveLog(files, 4));
    const std::string log = medium.image("m.tlg");
    ASSERT_EQ(intAt(log, 0), 2);
    const size_t end = 12 + static_cast<size_t>(intAt(log, 4));
    ASSERT_GT(end, 3 * 512u);
    ASSERT_LE(end, log.size());
    std::string lastBlockLost = log;
    std::fill(lastBlockLost.begin() + static_cast<long>((end - 1) / 512 * 512),
              lastBlockLost.begin() + static_cast<long>(end), '\0');
    std::string middleBlockLost = log;
    std::fill(middleBlockLost.begin() + 512, middleBlockLost.begin() + 1024, '\0');
    std::string flipped = log;
    flipped[end / 2] = static_cast<char>(flipped[end / 2] ^ 0x10);
    struct Row {
        const char* name;
        std::string bytes;
    };
    for (const Row& row : {Row{"last block lost", lastBlockLost}, Row{"middle block lost", middleBlockLost},
                           Row{"one bit flipped", flipped}, Row{"cut short", log.substr(0, end - 1)},
                           Row{"header only", log.substr(0, 12)}}) {
        medium.setBytes("m.tlg", row.bytes);
        ErrorHolder open;
        ASSERT_TRUE(files.open(String("m"), false, open.err)) << row.name << ": " << open.message();
        EXPECT_EQ(medium.image("m.dat"), committedDat) << row.name;
        EXPECT_EQ(medium.image("m.nod"), committedNod) << row.name;
        EXPECT_EQ(medium.image("m.tlg"), "") << row.name;
        EXPECT_EQ(differences(files, before), "") << row.name;
        files.close();
    }
    // The same log whole is replayed.
    medium.setBytes("m.tlg", log);
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
}

// Emptying the log is not synced, so a power loss after a whole commit may bring its log back: replaying it over the
// record files that already hold the commit changes none of their bytes, however often it happens.
TEST_F(StoreFileSetTest, AWholeLogReplayedAfterItsCommitChangesNothing) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 8));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
    ASSERT_TRUE(files.prepareCommit(e.err)) << e.message();
    ASSERT_TRUE(files.writeLog(e.err)) << e.message();
    const std::string log = medium.image("m.tlg");
    ASSERT_TRUE(files.applyCommit(e.err)) << e.message();
    ASSERT_TRUE(files.clearLog(e.err)) << e.message();
    files.close();
    const std::string dat = medium.image("m.dat");
    const std::string nod = medium.image("m.nod");
    ASSERT_NE(dat, committedDat);
    for (int replay = 1; replay <= 2; ++replay) {
        medium.setBytes("m.tlg", log);
        ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
        EXPECT_EQ(medium.image("m.dat"), dat) << "replay " << replay;
        EXPECT_EQ(medium.image("m.nod"), nod) << "replay " << replay;
        EXPECT_EQ(medium.image("m.tlg"), "") << "replay " << replay;
        EXPECT_EQ(differences(files, model), "") << "replay " << replay;
        files.close();
    }
}

// A commit leaves its log's blocks in place with the mark cleared, and the next log is written over them: its sync
// then writes data alone. A shorter log replays alone, whatever the longer one left behind it.
TEST_F(StoreFileSetTest, TheNextLogIsWrittenOverTheOneBeforeIt) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 10));
    for (int round = 0; round < 6; ++round)
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
    ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
    const std::string first = medium.image("m.tlg");
    ASSERT_GT(first.size(), 12u);
    EXPECT_EQ(intAt(first, 0), 0);
    ASSERT_NO_FATAL_FAILURE(leaveLog(files, 1));
    const std::string second = medium.image("m.tlg");
    const size_t end = 12 + static_cast<size_t>(intAt(second, 4));
    ASSERT_LT(end, first.size());
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second.substr(end), first.substr(end));
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

// A log of a quarter megabyte or more is not kept for the next commit: it is emptied after its own.
TEST_F(StoreFileSetTest, ALargeLogIsEmptiedAfterItsCommit) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 11));
    std::string noise(300 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    files.getDataFile()->writeRecord(ubytes(noise), static_cast<int>(noise.size()), e.err);
    ASSERT_EQ(e.err, nullptr) << e.message();
    ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
    EXPECT_EQ(medium.image("m.tlg"), "");
}

TEST_F(StoreFileSetTest, DeletedFilesStayDeletedAfterAPowerLoss) {
    {
        StoreFileSet files;
        ASSERT_NO_FATAL_FAILURE(openNew(files, 5));
        ASSERT_NO_FATAL_FAILURE(commitRound(files));
    }
    ASSERT_TRUE(StoreFileSet::deleteFiles(String("m")));
    medium.crash();
    EXPECT_FALSE(medium.exists("m.dat"));
    EXPECT_FALSE(medium.exists("m.nod"));
    EXPECT_FALSE(medium.exists("m.tlg"));
    StoreFileSet files;
    EXPECT_FALSE(files.open(String("m"), false, e.err));
    EXPECT_EQ(e.message(), "No directory, fn= m.dat");
}

TEST(StoreFileSetSettingTest, CommitsPauseTwoHundredMillisecondsUnlessSetOtherwise) {
    EXPECT_EQ(StoreFileSet::getCommitWait(), 200);
}

// On disk a commit costs three syncs: the log, whose check value proves it whole, before either record file is
// written, then the two record files; emptying the log afterwards is not synced.
TEST(StoreFileSetDiskTest, ACommitSyncsTheLogThenTheTwoRecordFilesAndNothingElse) {
    if (FileCallTrace::inChild()) {
        DeviceRootScope root;
        StoreFileSet::setCommitWait(0);
        ErrorHolder e;
        StoreModel model;
        std::mt19937 random(3);
        StoreFileSet files;
        ASSERT_TRUE(files.open(String("\\m"), true, e.err)) << e.message();
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        // A rename the parent finds in the calls: everything behind it belongs to the commit.
        root.write("opened", "");
        ASSERT_EQ(std::rename(root.file("opened").c_str(), root.file("committing").c_str()), 0);
        ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        StoreFileSet::setCommitWait(200);
        return;
    }
    if (!FileCallTrace::available())
        GTEST_SKIP() << "strace cannot trace a child here";
    std::vector<std::string> calls = FileCallTrace::runCurrentTest();
    size_t begin = 0;
    while (begin < calls.size() && calls[begin].find("/committing") == std::string::npos)
        ++begin;
    ASSERT_LT(begin, calls.size()) << "the child did not reach its commit";
    std::vector<std::string> synced;
    for (size_t i = begin + 1; i < calls.size(); ++i)
        synced.push_back(calls[i].substr(calls[i].find_last_of('/') + 1));
    EXPECT_EQ(synced, (std::vector<std::string>{"m.tlg", "m.dat", "m.nod"}));
}

// The files of a small store against Python's struct and zlib: the log header and sections before the apply, then
// the trailer and the directory record of both record files.
TEST_F(StoreFileSetTest, TheFilesAreByteExact) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 0));
    RecordFile* dat = files.getDataFile();
    RecordFile* nod = files.getNodeFile();
    int a = dat->writeRecord(ubytes("alpha"), 5, e.err);
    int b = dat->writeRecord(ubytes(std::string(300, 'b')), 300, e.err);
    int c = dat->writeRecord(ubytes("gamma"), 5, e.err);
    dat->remove(b, e.err);
    dat->setRoot(0, a);
    dat->setRoot(2, c);
    int n = nod->writeRecord(ubytes("node"), 4, e.err);
    nod->setRoot(1, n);
    ASSERT_TRUE(files.prepareCommit(e.err));
    ASSERT_TRUE(files.writeLog(e.err));
    ASSERT_EQ(e.err, nullptr);
    TempDir dir;
    dir.write("m.tlg", medium.image("m.tlg"));
    ASSERT_TRUE(files.applyCommit(e.err));
    dir.write("m.dat", medium.image("m.dat"));
    dir.write("m.nod", medium.image("m.nod"));
    // The reader below knows only the documented layout; it prints what it found. A directory record is also
    // compared whole with Python's own raw deflate at level 9 of the same ints.
    std::string program =
        "import struct,zlib,sys\n"
        "d=sys.argv[1] if len(sys.argv)>1 else \"" + dir.path() + "\"\n"
        "out=[]\n"
        "log=open(d+\"/m.tlg\",\"rb\").read()\n"
        "state,size,check=struct.unpack_from(\">iiI\",log,0); out.append(\"state %d\" % state); p=12\n"
        "assert 12+size==len(log) and zlib.crc32(log[12:])==check\n"
        "for name in (\"dat\",\"nod\"):\n"
        "  newlen,count=struct.unpack_from(\">ii\",log,p); crc=zlib.crc32(log[p:p+8]); p+=8\n"
        "  out.append(\"%s section length %d count %d\" % (name,newlen,count))\n"
        "  for i in range(count):\n"
        "    pos,n=struct.unpack_from(\">ii\",log,p); crc=zlib.crc32(log[p:p+8],crc)\n"
        "    check,=struct.unpack_from(\">I\",log,p+8); assert check==crc; crc=zlib.crc32(log[p+12:p+12+n],crc)\n"
        "    p+=12+n\n"
        "  final,=struct.unpack_from(\">I\",log,p); assert final==crc; p+=4\n"
        "out.append(\"log end %d of %d\" % (p,len(log)))\n"
        "for name in (\"dat\",\"nod\"):\n"
        "  f=open(d+\"/m.\"+name,\"rb\").read()\n"
        "  assert f[28:32]==struct.pack(\">i\",3)\n"
        "  D,=struct.unpack_from(\">i\",f,len(f)-4)\n"
        "  crc,=struct.unpack_from(\">I\",f,D); z=zlib.decompressobj(-15); raw=z.decompress(f[D+4:len(f)-4])\n"
        "  assert z.eof and z.unused_data==b\"\" and zlib.crc32(raw)==crc\n"
        "  ints=struct.unpack(\">\"+\"i\"*(len(raw)//4),raw)\n"
        "  c=zlib.compressobj(9,zlib.DEFLATED,-15); again=struct.pack(\">I\",crc)+c.compress(raw)+c.flush()\n"
        "  assert again==f[D:len(f)-4]\n"
        "  out.append(\"%s length %d directory at %d ints %s\" % (name,len(f),D,list(ints)))\n"
        "print(\"\\n\".join(out))\n";
    std::string report = PythonBytes::run(program);
    int datLength = static_cast<int>(medium.image("m.dat").size());
    int nodLength = static_cast<int>(medium.image("m.nod").size());
    int datDirectory = intAt(medium.image("m.dat"), static_cast<size_t>(datLength) - 4);
    int nodDirectory = intAt(medium.image("m.nod"), static_cast<size_t>(nodLength) - 4);
    int bSlot = c - b;
    std::string expected =
        "state 2\n"
        "dat section length " + std::to_string(datLength) + " count 4\n"
        "nod section length " + std::to_string(nodLength) + " count 3\n"
        "log end " + std::to_string(medium.image("m.tlg").size()) + " of " +
        std::to_string(medium.image("m.tlg").size()) + "\n"
        "dat length " + std::to_string(datLength) + " directory at " + std::to_string(datDirectory) + " ints [1, " +
        std::to_string(b) + ", " + std::to_string(bSlot) + ", 3, " + std::to_string(a) + ", 0, " +
        std::to_string(c) + "]\n"
        "nod length " + std::to_string(nodLength) + " directory at " + std::to_string(nodDirectory) +
        " ints [0, 2, 0, " + std::to_string(n) + "]\n";
    EXPECT_EQ(report, expected);
    // Four entries in the data section: the removed record left the journal. Records follow each other from offset
    // 32; the directory follows the last one; the trailer is unaligned.
    EXPECT_EQ(a, 32);
    EXPECT_EQ(n, 32);
    EXPECT_EQ(b, a + dat->getLLSize(a, e.err));
    EXPECT_EQ(datDirectory, c + dat->getLLSize(c, e.err));
    EXPECT_EQ(nodDirectory, n + nod->getLLSize(n, e.err));
}

// Stores written by fuzz/make_store_seeds.py, which knows only the documented layout and Python's zlib.
class PythonStoreTest : public CrashMediumTest {
protected:
    bool openSeed(const char* name, StoreFileSet& files, ErrorHolder& e) {
        std::string seed = PythonBytes::run("import sys; sys.stdout.buffer.write(open(\"" OSTREL_SOURCE_DIR
                                            "/fuzz/corpus/StoreOpenFuzzer/" + std::string(name) + "\",\"rb\").read())");
        size_t dat = static_cast<size_t>(static_cast<unsigned char>(seed[0]) << 8 | static_cast<unsigned char>(seed[1]));
        size_t nod = static_cast<size_t>(static_cast<unsigned char>(seed[2]) << 8 | static_cast<unsigned char>(seed[3]));
        medium.setBytes("m.dat", seed.substr(4, dat));
        medium.setBytes("m.nod", seed.substr(4 + dat, nod));
        medium.setBytes("m.tlg", seed.substr(4 + dat + nod));
        return files.open(String("m"), false, e.err);
    }
    std::string record(RecordFile* file, int offset) {
        ErrorHolder e;
        int length = 0;
        const unsigned char* bytes = file->readRecord(offset, &length, e.err);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : e.message();
    }
};

TEST_F(PythonStoreTest, AStoreWrittenByAnIndependentWriterOpens) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(openSeed("committed", files, e)) << e.message();
    RecordFile* dat = files.getDataFile();
    std::string alpha;
    for (int i = 0; i < 20; ++i)
        alpha += "alpha";
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(record(dat, dat->getRoot(0)), alpha);
    EXPECT_EQ(record(dat, dat->getRoot(1)), "map info");
    EXPECT_EQ(dat->getRoot(2), 0);
    EXPECT_EQ(record(dat, dat->getRoot(3)), all);
    EXPECT_EQ(dat->getFreeBytes(), 8);
    std::string node;
    for (int i = 0; i < 30; ++i)
        node += "node";
    EXPECT_EQ(record(files.getNodeFile(), files.getNodeFile()->getRoot(0)), node);
}

TEST_F(PythonStoreTest, ACompleteLogFromAnIndependentWriterIsReplayed) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(openSeed("complete-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32), "replayed");
    files.close();
    ASSERT_TRUE(openSeed("incomplete-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32).substr(0, 5), "alpha");
}

TEST_F(PythonStoreTest, ACheckedLogFromAnIndependentWriterIsReplayedOnlyWhenWhole) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(openSeed("checked-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32), "replayed");
    files.close();
    ASSERT_TRUE(openSeed("torn-checked-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32).substr(0, 5), "alpha");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

} // namespace
