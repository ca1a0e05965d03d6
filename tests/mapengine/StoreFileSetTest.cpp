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
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "platform/os/Clock.h"
#include "support/DeviceRootScope.h"
#include "support/FileCallTrace.h"
#include "support/PythonBytes.h"
#include "support/TempDir.h"

namespace {

// The test clock in place of the system's until the scope ends.
struct TestClockScope {
    TestClockScope() { plat::TestClock::set(plat::wallClockMillis(), plat::tickMillis()); }
    ~TestClockScope() { plat::TestClock::clear(); }
};

// A started runtime whose process log is kept in memory until the scope ends.
class RuntimeLogScope {
public:
    RuntimeLogScope() {
        System::init();
        new Log(sink);  // installs itself as the process log, which owns it
    }
    ~RuntimeLogScope() { System::deinit(); }
    std::string text() { return std::string(reinterpret_cast<const char*>(sink->getBuffer()), size_t(sink->size())); }
    void clear() { sink->reset(); }

private:
    DeviceRootScope root;
    ByteArrayOutputStream* sink = new ByteArrayOutputStream;
};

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

// The two sections of the last commit of the log's round; its start and end in the log when asked.
std::string lastCommitSections(const std::string& log, size_t* start = nullptr, size_t* end = nullptr) {
    size_t at = static_cast<size_t>(intAt(log, 4));
    size_t last = at;
    for (int i = wholeCommits(log); i > 0; --i) {
        last = at;
        at += 12 + static_cast<size_t>(intAt(log, at + 4));
    }
    if (start)
        *start = last;
    if (end)
        *end = at;
    return log.substr(last + 12, at - last - 12);
}

// The log's last commit as earlier versions wrote a log: mark 1, contents made durable before the mark, no check
// value of the whole.
std::string inEarlierForm(const std::string& log) {
    return bigEndian(1) + lastCommitSections(log);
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

// A commit is made durable by one sync of the log: a power loss during it may keep any mix of its blocks, the
// previous log's blocks and zeros. Unless its check value proves the commit whole, the round ends before it, and the
// record files keep the state of the commits before it.
TEST_F(StoreFileSetTest, ACommitWhoseCheckValueFailsIsNotReplayed) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 7));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    StoreModel before = model;
    // A large commit, so that it spans several 512-byte blocks, behind the first one in the log.
    ASSERT_NO_FATAL_FAILURE(leaveLog(files, 4));
    const std::string log = medium.image("m.tlg");
    ASSERT_EQ(wholeCommits(log), 2);
    size_t start = 0;
    size_t end = 0;
    lastCommitSections(log, &start, &end);
    ASSERT_GT(end - start, 3 * 512u);
    std::string lastBlockLost = log;
    std::fill(lastBlockLost.begin() + static_cast<long>((end - 1) / 512 * 512),
              lastBlockLost.begin() + static_cast<long>(end), '\0');
    std::string middleBlockLost = log;
    size_t middle = (start + end) / 2 / 512 * 512;
    std::fill(middleBlockLost.begin() + static_cast<long>(middle),
              middleBlockLost.begin() + static_cast<long>(middle) + 512, '\0');
    std::string flipped = log;
    flipped[(start + end) / 2] = static_cast<char>(flipped[(start + end) / 2] ^ 0x10);
    std::string renumbered = log;
    renumbered.replace(start, 4, bigEndian(intAt(log, start) + 1));
    struct Row {
        const char* name;
        std::string bytes;
    };
    for (const Row& row : {Row{"last block lost", lastBlockLost}, Row{"middle block lost", middleBlockLost},
                           Row{"one bit flipped", flipped}, Row{"cut short", log.substr(0, end - 1)},
                           Row{"header only", log.substr(0, start + 12)}, Row{"numbered out of turn", renumbered}}) {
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

// The commits of one opening follow each other in the log's round, each made durable by the log's sync alone; all of
// them are replayed at the next opening.
TEST_F(StoreFileSetTest, TheCommitsOfARoundFollowEachOtherInTheLog) {
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 10));
    const std::string created = medium.durable("m.dat");
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(commitRound(files));
    EXPECT_EQ(wholeCommits(medium.durable("m.tlg")), 3);
    EXPECT_EQ(medium.durable("m.dat"), created);
    files.close();
    medium.crash();
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
    EXPECT_EQ(medium.durable("m.dat"), committedDat);
    EXPECT_EQ(medium.durable("m.nod"), committedNod);
    EXPECT_EQ(medium.image("m.tlg"), "");
}

// When a round is full, the record files are made durable before the next commit starts a new round: behind the
// round before it, or at the log's start when it fits below that round. Rounds that no longer replay are cut off.
TEST_F(StoreFileSetTest, AFullRoundGoesIntoTheRecordFilesBeforeTheNextBegins) {
    StoreFileSet::setRoundBytes(1);
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 11));
    for (int round = 0; round < 6; ++round)
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
    ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
    const std::string firstDat = medium.image("m.dat");
    const std::string firstNod = medium.image("m.nod");
    ASSERT_EQ(intAt(medium.image("m.tlg"), 4), 16);
    const size_t firstEnd = 16 + 12 + static_cast<size_t>(intAt(medium.image("m.tlg"), 16 + 4));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    EXPECT_EQ(medium.durable("m.dat"), firstDat);
    EXPECT_EQ(medium.durable("m.nod"), firstNod);
    EXPECT_EQ(static_cast<size_t>(intAt(medium.image("m.tlg"), 4)), firstEnd);
    EXPECT_EQ(wholeCommits(medium.image("m.tlg")), 1);
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    const std::string log = medium.image("m.tlg");
    EXPECT_EQ(intAt(log, 4), 16);
    EXPECT_EQ(wholeCommits(log), 1);
    // The rounds behind the new one no longer replay: the log is cut back to its end.
    size_t end = 0;
    lastCommitSections(log, nullptr, &end);
    EXPECT_EQ(log.size(), end);
    files.close();
    medium.crash();
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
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

// A round ends once it is five seconds old, however little its log holds: the record files are synced before the
// next commit starts a new round, so the log alone never holds more than a few seconds of commits.
TEST_F(StoreFileSetTest, ARoundOlderThanFiveSecondsGoesIntoTheRecordFiles) {
    TestClockScope clock;
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 12));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    const std::string opened = medium.durable("m.dat");
    plat::TestClock::advance(StoreFileSet::ROUND_MILLIS - 1);
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    EXPECT_EQ(wholeCommits(medium.durable("m.tlg")), 2) << "a round younger than five seconds goes on";
    EXPECT_EQ(medium.durable("m.dat"), opened);
    const std::string twoCommits = committedDat;
    plat::TestClock::advance(1);
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    EXPECT_EQ(medium.durable("m.dat"), twoCommits) << "the old round is synced into the record files";
    EXPECT_EQ(wholeCommits(medium.durable("m.tlg")), 1) << "and the commit starts a new round";
    files.close();
    medium.crash();
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, model), "");
}

// A commit damaged after it was made durable, with whole commits behind it, ends the round there: the store opens
// at the state before it, and says so in the log. A last commit cut short by a power loss ends it quietly.
TEST_F(StoreFileSetTest, ADamagedCommitInTheMiddleOfTheRoundIsLogged) {
    RuntimeLogScope runtime;
    StoreFileSet files;
    ASSERT_NO_FATAL_FAILURE(openNew(files, 13));
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    StoreModel first = model;
    const std::string firstDat = committedDat, firstNod = committedNod;
    ASSERT_NO_FATAL_FAILURE(commitRound(files));
    ASSERT_NO_FATAL_FAILURE(leaveLog(files));
    const std::string log = medium.image("m.tlg");
    ASSERT_EQ(wholeCommits(log), 3);
    const size_t second = 16 + 12 + static_cast<size_t>(intAt(log, 16 + 4));
    std::string damaged = log;
    damaged[second + 12 + 5] = static_cast<char>(damaged[second + 12 + 5] ^ 0x40);
    medium.setBytes("m.tlg", damaged);
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(differences(files, first), "");
    EXPECT_EQ(medium.image("m.dat"), firstDat);
    EXPECT_EQ(medium.image("m.nod"), firstNod);
    EXPECT_NE(runtime.text().find("Store log damaged: commit 2 and those after it are not replayed"),
              std::string::npos)
        << runtime.text();
    files.close();
    // The same log cut short inside its last commit: nothing to say.
    runtime.clear();
    size_t end = 0;
    lastCommitSections(log, nullptr, &end);
    medium.setBytes("m.tlg", log.substr(0, end - 1));
    medium.setBytes("m.dat", firstDat);
    medium.setBytes("m.nod", firstNod);
    ASSERT_TRUE(files.open(String("m"), false, e.err)) << e.message();
    EXPECT_EQ(runtime.text(), "");
}

TEST(StoreFileSetSettingTest, CommitsPauseTwoHundredMillisecondsUnlessSetOtherwise) {
    EXPECT_EQ(StoreFileSet::getCommitWait(), 200);
}

// On disk a commit inside a round costs one sync, of the log; the commit that starts a new round first syncs the two
// record files, which hold the round before it, then the log.
TEST(StoreFileSetDiskTest, ACommitSyncsTheLogAloneAndANewRoundTheRecordFilesFirst) {
    if (FileCallTrace::inChild()) {
        DeviceRootScope root;
        StoreFileSet::setCommitWait(0);
        ErrorHolder e;
        StoreModel model;
        std::mt19937 random(3);
        StoreFileSet files;
        ASSERT_TRUE(files.open(String("\\m"), true, e.err)) << e.message();
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        // Renames the parent finds in the calls: what follows each belongs to the commit it names.
        root.write("opened", "");
        ASSERT_EQ(std::rename(root.file("opened").c_str(), root.file("in-round").c_str()), 0);
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        StoreFileSet::setRoundBytes(1);
        ASSERT_EQ(std::rename(root.file("in-round").c_str(), root.file("new-round").c_str()), 0);
        ASSERT_TRUE(journalChanges(files, model, random, e.err)) << e.message();
        ASSERT_TRUE(commitFiles(files, e.err)) << e.message();
        StoreFileSet::setCommitWait(200);
        return;
    }
    if (!FileCallTrace::available())
        GTEST_SKIP() << "strace cannot trace a child here";
    std::vector<std::string> calls = FileCallTrace::runCurrentTest();
    std::vector<std::string> inRound;
    std::vector<std::string> newRound;
    std::vector<std::string>* into = nullptr;
    for (const std::string& call : calls) {
        if (call.find("/new-round") != std::string::npos)
            into = &newRound;
        else if (call.find("/in-round") != std::string::npos)
            into = &inRound;
        else if (into)
            into->push_back(call.substr(call.find_last_of('/') + 1));
    }
    ASSERT_FALSE(newRound.empty() && inRound.empty()) << "the child did not reach its commits";
    EXPECT_EQ(inRound, (std::vector<std::string>{"m.tlg"}));
    EXPECT_EQ(newRound, (std::vector<std::string>{"m.dat", "m.nod", "m.tlg"}));
}

// The files of a small store against Python's struct and zlib: the log's head, its commit's header and sections
// before the apply, then the trailer and the directory record of both record files.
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
        "state,start,first,headcheck=struct.unpack_from(\">iiiI\",log,0); assert zlib.crc32(log[0:12])==headcheck\n"
        "out.append(\"state %d start %d first %d\" % (state,start,first)); p=start\n"
        "number,size,check=struct.unpack_from(\">iiI\",log,p); p+=12\n"
        "assert p+size==len(log) and zlib.crc32(log[p:],zlib.crc32(log[p-12:p-8]))==check\n"
        "out.append(\"commit %d\" % number)\n"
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
        "state 3 start 16 first 1\n"
        "commit 1\n"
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

TEST_F(PythonStoreTest, ARoundOfCommitsFromAnIndependentWriterIsReplayedUpToItsLastWholeCommit) {
    ErrorHolder e;
    StoreFileSet files;
    ASSERT_TRUE(openSeed("round-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32), "again");
    files.close();
    ASSERT_TRUE(openSeed("torn-round-log", files, e)) << e.message();
    EXPECT_EQ(record(files.getDataFile(), 32), "replayed");
    EXPECT_EQ(medium.image("m.tlg"), "");
}

} // namespace
