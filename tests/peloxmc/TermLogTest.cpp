// The start counter of the terms check: a 32-bit little-endian number (Python's struct), counted up to 2, written
// whole for the user only; once a map is open it is not read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mbase/System.h"
#include "peloxmc/TermLog.h"
#include "support/FileSizeLimit.h"
#include "support/LoggedRuntimeTest.h"
#include "support/PythonBytes.h"

namespace {

// Each test works on the file usr/TermLog below root: seeded through root.write, changed by
// TermLog::check, then compared byte for byte with packed().
class TermLogTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        System::setUserDirectory(String(u"\\usr\\"));
        root.write("usr/.keep", "");
    }
    static std::string packed(int value)
    {
        // "<i" gives four bytes, lowest first, so packed(1) is 01 00 00 00. They go through
        // stdout.buffer because print would encode text and add a line feed.
        return PythonBytes::run("import struct, sys; sys.stdout.buffer.write(struct.pack(\"<i\", " +
                                std::to_string(value) + "))");
    }
};

TEST_F(TermLogTest, CountsStartsUpToTwo)
{
    EXPECT_TRUE(TermLog::check(false));
    EXPECT_NE(logText().find("TermLog not found, this should only happen on the first application startup"),
              std::string::npos);
    EXPECT_EQ(root.read("usr/TermLog"), packed(1));
    struct stat st {};
    ASSERT_EQ(stat(root.file("usr/TermLog").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(TermLog::check(false));
    EXPECT_EQ(root.read("usr/TermLog"), packed(2));
    // The third start finds 2, answers false and leaves the file as it is, so the count cannot
    // grow past 2 however often the application starts.
    EXPECT_FALSE(TermLog::check(false));
    EXPECT_EQ(root.read("usr/TermLog"), packed(2));
}

TEST_F(TermLogTest, StoredValues)
{
    struct Row {
        const char* name;
        std::string stored;
        bool answer;
        std::string after;
    };
    // 0x01000000 has only its highest byte set; read in the wrong byte order it would be 1 and
    // answer true. The two bytes 05 00 are too few for a number, so the count is taken as 1 and 2
    // is stored, not 6. In the last row the file is replaced whole, so "tail" is gone afterwards.
    const Row rows[] = {
        {"zero", packed(0), true, packed(1)},
        {"large", packed(0x01000000), false, packed(0x01000000)},
        {"short_counts_as_one", std::string("\x05\x00", 2), true, packed(2)},
        {"longer_file_reads_its_first_word", packed(1) + "tail", true, packed(2)},
    };
    for (const Row& row : rows) {
        root.write("usr/TermLog", row.stored);
        EXPECT_EQ(TermLog::check(false), row.answer) << row.name;
        EXPECT_EQ(root.read("usr/TermLog"), row.after) << row.name;
    }
    EXPECT_NE(logText().find("Could not read from TermLog, this should not happen"), std::string::npos);
}

TEST_F(TermLogTest, TooLateOnceAMapIsOpen)
{
    // A stored 7 would answer false if it were read, so the true below shows that the open map
    // decides alone.
    root.write("usr/TermLog", packed(7));
    EXPECT_TRUE(TermLog::check(true));
    EXPECT_NE(logText().find("Could not check PMap, too late"), std::string::npos);
    EXPECT_EQ(root.read("usr/TermLog"), packed(7));
}

TEST_F(TermLogTest, AWriteErrorIsLogged)
{
    // Declared outside the block so that the answer outlives the limit, and the expectations run
    // after it has ended.
    bool checked = false;
    {
        // A full disc: nothing new can be written.
        FileSizeLimit full(0);
        checked = TermLog::check(false);
    }
    EXPECT_TRUE(checked);
    EXPECT_NE(logText().find("error writing TermLog, this should not happen"), std::string::npos);
}

} // namespace
