// The commit journal: generations, log sections byte for byte, checking and applying.
#include "mapengine/JournaledFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "mzip/CRC32.h"
#include "support/PythonBytes.h"

namespace {

using JournaledFileTest = CrashMediumTest;

// A null log opens the file with nothing to replay. With a log, the constructor itself reads a
// section from the log's current position and writes its entries into the named file, so callers
// place the log first and look at e afterwards.
std::unique_ptr<JournaledFile> openJournaled(const char* name, BufferedStoreFile* log, ErrorHolder& e) {
    return std::make_unique<JournaledFile>(String(name), 3, log, e.err);
}

std::string found(JournaledFile& f, int position) {
    int length = -1;
    const unsigned char* bytes = f.find(position, &length);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : "<none>";
}

// Python's zlib.crc32 and struct give the section an independent writer.
std::string pythonSection(const std::string& entries, int newLength) {
    // Layout, all integers big-endian: new length, entry count, then per entry its position,
    // length, check value and data, and a final check value. One CRC runs through the section, so
    // each stored value covers everything before it except the stored check values themselves. A
    // section therefore takes 12 bytes plus 12 and the data length for each entry.
    return PythonBytes::run(
        "import struct,zlib,sys\n"
        "entries=" + entries + "\n"
        "body=struct.pack(\">ii\"," + std::to_string(newLength) + ",len(entries)); crc=zlib.crc32(body)\n"
        "for pos,data in entries:\n"
        "  head=struct.pack(\">ii\",pos,len(data)); crc=zlib.crc32(head,crc)\n"
        "  body+=head+struct.pack(\">I\",crc)+data; crc=zlib.crc32(data,crc)\n"
        "body+=struct.pack(\">I\",crc)\n"
        "sys.stdout.buffer.write(body)\n");
}

// prepareCommit turns the open entries into the committed generation, and lookups still find them
// there until a newer put at the same position hides them.
TEST_F(JournaledFileTest, ReadsSeeTheOpenGenerationThenTheCommittedOne) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    f->put(100, ubytes("old"), 3);
    f->prepareCommit();
    EXPECT_EQ(found(*f, 100), "old");
    f->put(100, ubytes("newer"), 5);
    EXPECT_EQ(found(*f, 100), "newer");
    int length = 0;
    // Unjournaling an open entry drops it; a committed one is only reported.
    EXPECT_TRUE(f->unjournal(100, &length));
    EXPECT_EQ(length, 5);
    // Dropping the open entry uncovers the committed one, whose bytes the newer put left intact.
    EXPECT_EQ(found(*f, 100), "old");
    EXPECT_TRUE(f->unjournal(100, &length));
    EXPECT_EQ(length, 3);
    EXPECT_EQ(found(*f, 100), "old");
    EXPECT_FALSE(f->unjournal(7, &length));
    EXPECT_EQ(found(*f, 7), "<none>");
}

TEST_F(JournaledFileTest, ASecondPutForOnePositionReplacesTheFirst) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    // The first data is the longer one, so a replacement that kept the old length or tail would
    // show.
    f->put(40, ubytes("first, longer"), 13);
    f->put(40, ubytes("second"), 6);
    EXPECT_EQ(found(*f, 40), "second");
    EXPECT_EQ(f->getEntryCount(), 1);
    f->prepareCommit();
    ErrorHolder le;
    BufferedStoreFile log(String("log"), 3, le.err);
    CRC32 whole;
    // No pending length was set, and the section then carries -1 as its new length.
    ASSERT_TRUE(f->writeLog(&log, whole, le.err));
    log.flush(le.err);
    // One entry only: with two, applying could write the older bytes last.
    EXPECT_EQ(medium.image("log"), pythonSection("[(40,b\"second\")]", -1));
    ASSERT_TRUE(f->apply(e.err));
    // The file was empty, so the 40 bytes before the entry read as zeros.
    EXPECT_EQ(medium.image("f"), std::string(40, '\0') + "second");
}

// New length, count and final check value take four bytes each. The pending length is logged even
// though there are no entries.
TEST_F(JournaledFileTest, AnEmptySectionIsTwelveBytes) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    f->setPendingLength(36);
    f->prepareCommit();
    BufferedStoreFile log(String("log"), 3, e.err);
    CRC32 whole;
    ASSERT_TRUE(f->writeLog(&log, whole, e.err));
    log.flush(e.err);
    std::string section = medium.image("log");
    ASSERT_EQ(section.size(), 12u);
    EXPECT_EQ(section, pythonSection("[]", 36));
}

TEST_F(JournaledFileTest, ASectionMatchesAnIndependentWriterAndReplaysIntoAnotherFile) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    std::string big(5000, 'q');
    f->put(9000, ubytes(big), 5000);
    f->put(0, ubytes("head"), 4);
    f->put(600, ubytes("mid"), 3);
    // Equals the end of the last entry, 9000 + 5000: an entry may reach the new length but not
    // pass it.
    f->setPendingLength(14000);
    f->prepareCommit();
    BufferedStoreFile log(String("log"), 3, e.err);
    CRC32 whole;
    ASSERT_TRUE(f->writeLog(&log, whole, e.err));
    log.flush(e.err);
    std::string section = medium.image("log");
    // Entries come in bucket order: compare with the reference in the same order.
    std::string order = "[";
    // Starts after the 8-byte section header and steps over each entry's 12-byte header and data.
    // It ends when only the 4-byte final check value is left, since no entry header fits there.
    for (size_t at = 8; at + 12 < section.size();) {
        int position = intAt(section, at);
        int length = intAt(section, at + 4);
        // Writes the data as its first four bytes repeated plus a remainder, which keeps the
        // Python source short: 5000 bytes of q become four of them times 1250. This holds only for
        // data that repeats every four bytes or is shorter than that.
        order += "(" + std::to_string(position) + ",b\"" + section.substr(at + 12, 4) + "\"*" +
                 std::to_string(length / 4) + "+b\"" + section.substr(at + 12, length % 4) + "\"),";
        at += 12 + static_cast<size_t>(length);
    }
    order += "]";
    EXPECT_EQ(section, pythonSection(order, 14000));
    // The check value of the whole log covers every byte the section wrote.
    CRC32 all;
    all.update(reinterpret_cast<const unsigned char*>(section.data()), 0, static_cast<int>(section.size()));
    // Unlike the running CRC inside the section, this one also takes in the stored check values.
    EXPECT_EQ(whole.value, all.value);

    // Writing left the log at its end, and the replay reads from the current position.
    log.seek(0);
    auto g = openJournaled("g", &log, e);
    ASSERT_EQ(e.err, nullptr) << e.message();
    std::string image = medium.image("g");
    ASSERT_EQ(image.size(), 14000u);
    EXPECT_EQ(image.substr(0, 4), "head");
    EXPECT_EQ(image.substr(600, 3), "mid");
    EXPECT_EQ(image.substr(9000, 5000), big);
}

TEST_F(JournaledFileTest, ApplyWritesInAscendingPositionOrder) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    for (int position : {50000, 10000, 90000, 30000, 70000, 20000})
        f->put(position, ubytes("x"), 1);
    f->prepareCommit();
    // Forgets earlier writes, so that the list holds only what apply sends out.
    medium.writes.clear();
    ASSERT_TRUE(f->apply(e.err));
    std::vector<int64_t> positions;
    for (auto& w : medium.writes)
        positions.push_back(w.second);
    EXPECT_EQ(positions, (std::vector<int64_t>{10000, 20000, 30000, 50000, 70000, 90000}));
}

// Three or more entries within one buffer's reach go out as one write that carries the file's own bytes between them;
// fewer, or ones further apart, are written one by one. Either way the file ends as the entries say.
TEST_F(JournaledFileTest, EntriesCloseTogetherGoOutInOneWrite) {
    struct Row {
        const char* name;
        std::vector<int> positions;
        std::vector<int64_t> writes;
    };
    // In the first row the entries span 100 to 2006, "<2000>" being six bytes, so one write at 100
    // covers them. In the last row they end at 8036, past the file's 8000 bytes, and go out singly
    // although they lie close together.
    const Row rows[] = {
        {"three within a buffer", {2000, 100, 900}, {100}},
        {"two within a buffer", {100, 900}, {100, 900}},
        {"three apart", {100, 5000, 7000}, {100, 5000, 7000}},
        {"three reaching past the end", {7990, 8030, 8012}, {7990, 8012, 8030}},
    };
    std::string before;
    for (int i = 0; i < 8000; ++i)
        before += static_cast<char>('a' + i % 26);
    for (const Row& row : rows) {
        ErrorHolder e;
        auto f = openJournaled(row.name, nullptr, e);
        // A first commit gives the file its 8000 bytes, so a joined write has real content to
        // preserve between the entries.
        f->put(0, ubytes(before), static_cast<int>(before.size()));
        f->prepareCommit();
        ASSERT_TRUE(f->apply(e.err)) << row.name;
        std::string expected = before;
        for (int position : row.positions) {
            std::string bytes = "<" + std::to_string(position) + ">";
            f->put(position, ubytes(bytes), static_cast<int>(bytes.size()));
            // The max keeps resize from cutting the text when an entry lies inside it. Past the
            // end the gaps become zeros, such as bytes 8000 to 8011 before the entry at 8012.
            expected.resize(std::max(expected.size(), static_cast<size_t>(position) + bytes.size()), '\0');
            expected.replace(static_cast<size_t>(position), bytes.size(), bytes);
        }
        f->prepareCommit();
        medium.writes.clear();
        ASSERT_TRUE(f->apply(e.err)) << row.name;
        std::vector<int64_t> positions;
        for (auto& w : medium.writes)
            positions.push_back(w.second);
        EXPECT_EQ(positions, row.writes) << row.name;
        EXPECT_EQ(medium.image(row.name), expected) << row.name;
    }
}

TEST_F(JournaledFileTest, ManyEntriesGrowTheTableAndAllReachTheFile) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    // The entries adjoin without overlapping, so 3000 of four bytes fill exactly 12000, and each
    // holds its own index to reveal a misplaced one.
    for (int i = 0; i < 3000; ++i)
        f->put(i * 4, ubytes(bigEndian(i)), 4);
    EXPECT_EQ(f->getEntryCount(), 3000);
    EXPECT_EQ(found(*f, 4 * 2999), bigEndian(2999));
    f->prepareCommit();
    ASSERT_TRUE(f->apply(e.err));
    std::string image = medium.image("f");
    ASSERT_EQ(image.size(), 12000u);
    for (int i = 0; i < 3000; i += 97)
        EXPECT_EQ(intAt(image, static_cast<size_t>(4 * i)), i);
}

TEST_F(JournaledFileTest, DamagedSectionsAreRefusedAndNothingIsApplied) {
    std::string good = pythonSection("[(0,b\"abcd\"),(8,b\"efgh\")]", 12);
    struct Case {
        const char* name;
        size_t at;  // byte to change; npos: cut the last byte
        const char* message;
    };
    // The good section has 44 bytes: header to 7, first entry's check value at 16 and data at 20,
    // second entry from 24, final check value from 40. Changing byte 7 turns the count 2 into 66,
    // far more entries than could fit, which is reported at 8, right after the header.
    const Case cases[] = {
        {"first check value", 16, "CRC failed"},
        {"data byte", 21, "CRC failed"},
        {"final check value", good.size() - 1, "CRC failed"},
        {"count", 7, "File corrupt @ 8"},
        {"cut short", std::string::npos, "File corrupt @ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        if (c.at == std::string::npos)
            bad.pop_back();
        else
            bad[c.at] = static_cast<char>(bad[c.at] ^ 0x40);
        medium.setBytes("log", bad);
        medium.setBytes("f", "untouched");
        ErrorHolder e;
        BufferedStoreFile log(String("log"), 3, e.err);
        ErrorHolder check;
        EXPECT_FALSE(JournaledFile::checkLog(&log, check.err));
        // rfind with start 0 tests for a prefix, so the offset in a message need not be spelled
        // out.
        EXPECT_EQ(check.message().rfind(c.message, 0), 0u) << check.message();
        // checkLog has moved the log forward, and the constructor must read the same section from
        // its start.
        log.seek(0);
        auto f = openJournaled("f", &log, e);
        EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << e.message();
        // With only the final check value damaged, both entries pass their own checks, so this
        // holds only if nothing is written before the whole section is verified.
        EXPECT_EQ(medium.image("f"), "untouched");
    }
}

// The entry covers 10 to 16 while the new length is 12.
TEST_F(JournaledFileTest, SectionEntriesOutsideTheNewLengthAreCorrupt) {
    // Valid check values, but an entry that would end beyond the length the section sets.
    medium.setBytes("log", pythonSection("[(10,b\"abcdef\")]", 12));
    ErrorHolder e;
    BufferedStoreFile log(String("log"), 3, e.err);
    EXPECT_FALSE(JournaledFile::checkLog(&log, e.err));
    EXPECT_EQ(e.message().rfind("File corrupt @ ", 0), 0u) << e.message();
}

// put never leaves two entries for one position, so only a log written elsewhere can bring this
// case. Later entries win.
TEST_F(JournaledFileTest, ADuplicatePositionInALogKeepsTheLastBytes) {
    medium.setBytes("log", pythonSection("[(0,b\"one\"),(0,b\"two\")]", -1));
    ErrorHolder e;
    BufferedStoreFile log(String("log"), 3, e.err);
    auto f = openJournaled("f", &log, e);
    ASSERT_EQ(e.err, nullptr) << e.message();
    EXPECT_EQ(medium.image("f"), "two");
}

TEST_F(JournaledFileTest, ACommitMustNotStartBeforeThePreviousOneIsApplied) {
    ErrorHolder e;
    auto f = openJournaled("f", nullptr, e);
    f->put(0, ubytes("a"), 1);
    f->prepareCommit();
    f->put(4, ubytes("b"), 1);
    // The second call runs in the death test's child process, which must abort with this text. The
    // entry for 0 is still committed and unapplied, and another commit would need its place.
    EXPECT_DEATH(f->prepareCommit(), "previous commit not applied");
}

} // namespace
