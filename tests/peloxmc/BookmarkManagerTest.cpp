// The bookmark store: its file byte for byte against a writer made with Python's struct from the documented
// layout, damaged files, the name order and the whole-file save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/Exception.h"
#include "mbase/System.h"
#include "peloxmc/BookmarkManager.h"
#include "peloxmc/MMCBookmarks.h"
#include "support/ByteStrings.h"
#include "support/FileSizeLimit.h"
#include "support/LoggedRuntimeTest.h"
#include "support/PythonBytes.h"
#include "support/Text16.h"

namespace {

// Writes the bookmark file from records given as Python literals: (name, [six number texts], kind) each, and
// the final flag (None for none).
std::string pythonFile(const std::string& records, const std::string& ending = "0")
{
    const std::string program =
        "import struct, sys\n"
        "records = " + records + "\n"
        "out = b\"\"\n"
        "for name, numbers, kind in records:\n"
        "    texts = [name] + numbers\n"
        "    out += b\"\\x01\"\n"
        "    out += struct.pack(\"<7i\", *[len(t.encode(\"utf-16-le\")) // 2 for t in texts])\n"
        "    for t in texts:\n"
        "        out += t.encode(\"utf-16-le\")\n"
        "    out += struct.pack(\"<i\", kind)\n"
        "ending = " + ending + "\n"
        "if ending is not None:\n"
        "    out += bytes([ending])\n"
        "sys.stdout.buffer.write(out)\n";
    return PythonBytes::run(program);
}

class BookmarkManagerTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        System::setUserDirectory(String(u"\\usr\\"));
        root.write("usr/.keep", "");
    }
    // Loads bytes as the file "bm" of the user folder; answers the error message ("" for none).
    std::string loadBytes(BookmarkManager& store, const std::string& bytes)
    {
        root.write("usr/bm", bytes);
        Exception* err = nullptr;
        store.load(String(u"bm"), true, err);
        std::string message = messageOf(err);
        delete err;
        return message;
    }
    std::string saveBytes(BookmarkManager& store)
    {
        Exception* err = nullptr;
        store.save(String(u"bm"), true, err);
        EXPECT_EQ(messageOf(err), "");
        delete err;
        return root.read("usr/bm");
    }
    static std::vector<std::string> names(BookmarkManager& store)
    {
        std::vector<std::string> out;
        for (int i = 0; i < store.size(); ++i)
            out.push_back(narrow(store.elementAt(i)->name));
        return out;
    }
};

TEST_F(BookmarkManagerTest, FileMatchesTheDocumentedLayout)
{
    BookmarkManager store;
    store.insertSorted(new MMCBookmarks(text16(u"Z\u00fcrich \u20ac"), 512.25, 2839.5, 500.0, 2850.0, 524.5, 2829.0));
    store.insertSorted(new MMCBookmarks(String(u"Home"), -0.125, 1e20, 0.0, 0.0, 0.0, 0.0));
    MMCBookmarks* imported = new MMCBookmarks(String(), 1.0 / 3.0, 123456789012.5, -1e-5, 7.0, 8.0, 9.0);
    imported->kind = MMCBookmarks::KIND_ACCOUNT;
    store.insertSorted(imported);
    const std::string expected = pythonFile(
        "[(\"\", [\"0.3333333333333333\", \"123456789012.5\", \"-1.e-005\", \"7.\", \"8.\", \"9.\"], 1),"
        " (\"Home\", [\"-0.125\", \"1.e+020\", \"0.\", \"0.\", \"0.\", \"0.\"], 0),"
        " (\"Z\\u00fcrich \\u20ac\", [\"512.25\", \"2839.5\", \"500.\", \"2850.\", \"524.5\", \"2829.\"], 0)]");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(saveBytes(store), expected);

    struct stat st {};
    ASSERT_EQ(stat(root.file("usr/bm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(root.read("usr/bm.tmp").empty());

    BookmarkManager loaded;
    EXPECT_EQ(loadBytes(loaded, expected), "");
    ASSERT_EQ(loaded.size(), 3);
    MMCBookmarks* z = loaded.elementAt(2);
    EXPECT_EQ(chars16(z->name), u"Z\u00fcrich \u20ac");
    EXPECT_EQ(z->x, 512.25);
    EXPECT_EQ(z->viewBottom, 2829.0);
    EXPECT_EQ(loaded.elementAt(0)->x, 1.0 / 3.0);
    EXPECT_EQ(loaded.elementAt(0)->viewLeft, -1e-5);
    EXPECT_EQ(loaded.elementAt(0)->kind, 1);
    EXPECT_EQ(loaded.elementAt(1)->y, 1e20);
    EXPECT_EQ(saveBytes(loaded), expected);
}

TEST_F(BookmarkManagerTest, OneLastViewRecord)
{
    BookmarkManager store;
    store.insertSorted(new MMCBookmarks(String(u"demo"), 10.5, 20.0, 0.0, 30.0, 21.0, 10.0));
    const std::string expected =
        pythonFile("[(\"demo\", [\"10.5\", \"20.\", \"0.\", \"30.\", \"21.\", \"10.\"], 0)]");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(saveBytes(store), expected);
    // 32 bytes plus twice the seven lengths, between the flag bytes.
    EXPECT_EQ(expected.size(), 1u + 32 + 2 * (4 + 4 + 3 + 2 + 3 + 3 + 3) + 1);
}

TEST_F(BookmarkManagerTest, EmptyStoreIsOneZeroByte)
{
    BookmarkManager store;
    EXPECT_EQ(saveBytes(store), std::string(1, '\0'));
    BookmarkManager loaded;
    EXPECT_EQ(loadBytes(loaded, std::string(1, '\0')), "");
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_EQ(loadBytes(loaded, ""), "");
    EXPECT_EQ(loaded.size(), 0);
}

TEST_F(BookmarkManagerTest, NumberTextsReadLikeTheRuntime)
{
    BookmarkManager store;
    EXPECT_EQ(loadBytes(store, pythonFile("[(\"a\", [\"12.5abc\", \"\", \"x\", \" -3\", \"1e3\", \"2.e+002\"], 0)]")),
              "");
    ASSERT_EQ(store.size(), 1);
    MMCBookmarks* b = store.elementAt(0);
    EXPECT_EQ(b->x, 12.5);
    EXPECT_EQ(b->y, 0.0);
    EXPECT_EQ(b->viewLeft, 0.0);
    EXPECT_EQ(b->viewTop, -3.0);
    EXPECT_EQ(b->viewRight, 1000.0);
    EXPECT_EQ(b->viewBottom, 200.0);
}

TEST_F(BookmarkManagerTest, DamagedFilesKeepTheRecordsBefore)
{
    const std::string one = pythonFile("[(\"a\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0)]", "None");
    const std::string two = pythonFile("[(\"a\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0),"
                                       " (\"bb\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0)]");
    ASSERT_FALSE(one.empty());
    const size_t secondRecord = one.size() + 1;
    struct Row {
        const char* name;
        std::string bytes;
        size_t records;
        const char* error;
    };
    const Row rows[] = {
        {"no_final_flag", one, 1, ""},
        {"other_flag_ends", one + "\x07" + two, 1, ""},
        {"cut_in_lengths", two.substr(0, secondRecord + 10), 1, "Read error."},
        {"cut_in_texts", two.substr(0, secondRecord + 28 + 3), 1, "Read error."},
        {"cut_in_kind", two.substr(0, two.size() - 3), 1, "Read error."},
        {"negative_length", one + "\x01" + std::string("\xff\xff\xff\xff", 4) + std::string(24, '\0'), 1,
         "Read error."},
        {"long_text_cut_short", one + "\x01" + std::string("\x01\x10\x00\x00", 4) + std::string(24, '\0'), 1,
         "Read error."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(root.file("usr/bm.bad").c_str());
        BookmarkManager store;
        EXPECT_EQ(loadBytes(store, row.bytes), row.error);
        EXPECT_EQ(static_cast<size_t>(store.size()), row.records);
        // A file read with an error is kept aside whole, so that the next save does not lose what came after the
        // damage; a file read without one stays where it is.
        const bool damaged = std::string(row.error).size() > 0;
        EXPECT_EQ(root.read("usr/bm.bad"), damaged ? row.bytes : "");
        EXPECT_EQ(root.read("usr/bm"), damaged ? "" : row.bytes);
    }
}

// The save after a damaged file was read writes the records read before the damage, the damaged file staying aside;
// a damaged file that cannot be moved aside (a folder holds its aside name) is not replaced: the save fails.
TEST_F(BookmarkManagerTest, ADamagedFileStaysAsideOrUnreplaced)
{
    const std::string two = pythonFile("[(\"a\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0),"
                                       " (\"bb\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0)]");
    ASSERT_FALSE(two.empty());
    const std::string damaged = two.substr(0, two.size() - 3);
    {
        BookmarkManager store;
        EXPECT_EQ(loadBytes(store, damaged), "Read error.");
        EXPECT_EQ(names(store), std::vector<std::string>{"a"});
        saveBytes(store);
        BookmarkManager again;
        EXPECT_EQ(loadBytes(again, root.read("usr/bm")), "");
        EXPECT_EQ(names(again), std::vector<std::string>{"a"});
        EXPECT_EQ(root.read("usr/bm.bad"), damaged);
    }
    std::remove(root.file("usr/bm.bad").c_str());
    root.write("usr/bm.bad/x", "");
    BookmarkManager store;
    EXPECT_EQ(loadBytes(store, damaged), "Read error.");
    Exception* err = nullptr;
    store.save(String(u"bm"), true, err);
    EXPECT_NE(err, nullptr);
    delete err;
    EXPECT_EQ(root.read("usr/bm"), damaged);
}

// A name longer than a record may carry (a found place's label is the service's text) is stored cut, so that the
// file stays readable: the records after it are not lost at the next start.
TEST_F(BookmarkManagerTest, ALongNameIsStoredCutAndTheRecordsAfterItStay)
{
    std::u16string longName(MMCBookmarks::MAX_TEXT_LENGTH + 900, u'x');
    // A pair whose halves the cut would part: the high half stands last within the limit.
    longName[MMCBookmarks::MAX_TEXT_LENGTH - 1] = u'\xD83D';
    longName[MMCBookmarks::MAX_TEXT_LENGTH] = u'\xDE00';
    BookmarkManager store;
    store.insertSorted(new MMCBookmarks(text16(longName), 1, 2, 3, 4, 5, 6));
    store.insertSorted(new MMCBookmarks(String(u"zoo"), 7, 8, 0, 0, 0, 0));
    const std::string bytes = saveBytes(store);

    BookmarkManager loaded;
    EXPECT_EQ(loadBytes(loaded, bytes), "");
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(chars16(loaded.elementAt(0)->name), longName.substr(0, MMCBookmarks::MAX_TEXT_LENGTH - 1));
    EXPECT_EQ(loaded.elementAt(0)->viewBottom, 6.0);
    EXPECT_EQ(narrow(loaded.elementAt(1)->name), "zoo");
    EXPECT_EQ(loaded.elementAt(1)->y, 8.0);
}

// A file whose writer kept long names whole (the documented layout sets no limit; this store's earlier writer did
// so too) reads on: the long name is kept cut as a new one is stored, and the records after it stay.
TEST_F(BookmarkManagerTest, AStoredNameLongerThanARecordCarriesReadsCutAndTheRecordsAfterItStay)
{
    const int cap = MMCBookmarks::MAX_TEXT_LENGTH;
    struct Row {
        const char* name;
        // The long name as a Python expression, and what is kept of it.
        std::string longName;
        std::u16string kept;
    };
    std::u16string plain(cap, u'x');
    std::u16string beforePair(cap - 1, u'x');
    const Row rows[] = {
        {"plain", "\"x\" * " + std::to_string(cap + 5000), plain},
        // The cut would part a pair whose high half stands last within the limit: the pair goes whole.
        {"pair_at_the_cut", "\"x\" * " + std::to_string(cap - 1) + " + \"\\U0001F600\" * 40", beforePair},
    };
    for (const Row& row : rows) {
        const std::string bytes =
            pythonFile("[(" + row.longName + ", [\"-1.5\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 1),"
                       " (\"zoo\", [\"7.\", \"8.\", \"0.\", \"0.\", \"0.\", \"0.\"], 0)]");
        ASSERT_FALSE(bytes.empty()) << row.name;
        BookmarkManager store;
        EXPECT_EQ(loadBytes(store, bytes), "") << row.name;
        ASSERT_EQ(store.size(), 2) << row.name;
        EXPECT_EQ(chars16(store.elementAt(0)->name), row.kept) << row.name;
        EXPECT_EQ(store.elementAt(0)->x, -1.5) << row.name;
        EXPECT_EQ(store.elementAt(0)->viewBottom, 6.0) << row.name;
        EXPECT_EQ(store.elementAt(0)->kind, 1) << row.name;
        EXPECT_EQ(narrow(store.elementAt(1)->name), "zoo") << row.name;
        EXPECT_EQ(store.elementAt(1)->y, 8.0) << row.name;
    }
}

TEST_F(BookmarkManagerTest, LoadAppendsInFileOrderAndAMissingFileLeavesTheStore)
{
    BookmarkManager store;
    store.insertSorted(new MMCBookmarks(String(u"m"), 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(loadBytes(store, pythonFile("[(\"z\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0),"
                                          " (\"a\", [\"1.\", \"2.\", \"3.\", \"4.\", \"5.\", \"6.\"], 0)]")),
              "");
    EXPECT_EQ(names(store), (std::vector<std::string>{"m", "z", "a"}));
    Exception* err = nullptr;
    store.load(String(u"missing"), true, err);
    EXPECT_NE(err, nullptr);
    delete err;
    EXPECT_EQ(store.size(), 3);
}

TEST_F(BookmarkManagerTest, NameOrderAndRemovals)
{
    BookmarkManager store;
    const char* inserted[] = {"b", "ab", "B", "a", "ab", "abc"};
    for (int i = 0; i < 6; ++i) {
        MMCBookmarks* b = new MMCBookmarks(String(inserted[i]), i, 0, 0, 0, 0, 0);
        store.insertSorted(b);
    }
    EXPECT_EQ(names(store), (std::vector<std::string>{"B", "a", "ab", "ab", "abc", "b"}));
    // Equal names keep their insertion order.
    EXPECT_EQ(store.elementAt(2)->x, 1.0);
    EXPECT_EQ(store.elementAt(3)->x, 4.0);
    EXPECT_EQ(store.findByName(String(u"ab")), store.elementAt(2));
    EXPECT_EQ(store.findByName(String(u"AB")), nullptr);
    store.removeByName(String(u"ab"));
    EXPECT_EQ(store.elementAt(2)->x, 4.0);
    store.insertSorted(new MMCBookmarks(String(u"ab"), 9, 0, 0, 0, 0, 0));
    store.removeAllByName(String(u"ab"));
    EXPECT_EQ(names(store), (std::vector<std::string>{"B", "a", "abc", "b"}));
    store.removeAt(0);
    EXPECT_EQ(names(store), (std::vector<std::string>{"a", "abc", "b"}));
    store.removeAll();
    EXPECT_EQ(store.size(), 0);
}

TEST_F(BookmarkManagerTest, AFailedSaveKeepsTheOldFile)
{
    BookmarkManager old;
    old.insertSorted(new MMCBookmarks(String(u"kept"), 1, 2, 3, 4, 5, 6));
    const std::string before = saveBytes(old);
    BookmarkManager store;
    Exception* err = nullptr;
    {
        // A full disc: nothing new can be written.
        FileSizeLimit full(0);
        store.save(String(u"bm"), true, err);
    }
    EXPECT_NE(err, nullptr);
    delete err;
    EXPECT_EQ(root.read("usr/bm"), before);
}

} // namespace
