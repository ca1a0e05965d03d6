// The keypad inputs' history file: what a save writes byte for byte, a round trip, and damaged files read as far as
// they hold whole entries.
#include "peloxmc/HistoryFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mbase/Exception.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "support/DeviceRootScope.h"

namespace {

// Appends v low byte first whatever the host's byte order, so 4 becomes 04 00 00 00.
void put32(std::string& bytes, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(v >> (8 * i));
}

// Characters as UTF-16 little-endian.
std::string chars(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Copies the strings out so that a test compares contents, not pointers. The cast is unchecked: v
// may hold only String elements.
std::vector<std::u16string> texts(const Vector& v)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < v.size(); ++i)
        out.push_back(static_cast<const String*>(v.elementAt(i))->c_str());
    return out;
}

class HistoryFileTest : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT ends a test early, so strings left in either list are still
    // removed.
    void TearDown() override
    {
        entries.removeAllElements(true);
        read.removeAllElements(true);
    }
    void add(const char16_t* text) { entries.addElement(new String(text)); }

    DeviceRootScope root;
    Vector entries{4};
    Vector read{4};
};

TEST_F(HistoryFileTest, SavingLeavesOutRepeatsAndEmptyEntriesButCountsThem)
{
    for (const char16_t* text : {u"a", u"a", u"", u"b\u00e9"})
        add(text);
    Exception* error = nullptr;
    HistoryFile::save(String(u"\\history"), entries, error);
    ASSERT_EQ(nullptr, error);

    std::string expected;
    // The count is the list's 4, though only two entries follow, which makes 4 + 6 + 8 = 18 bytes.
    put32(expected, 4);
    put32(expected, 1);
    expected += chars(u"a");
    put32(expected, 2);
    expected += chars(u"b\u00e9");
    EXPECT_EQ(expected, root.read("history")) << "an entry of n characters takes 4 + 2n bytes";

    // The count promises two entries more than the file holds, so the load has to end with the
    // bytes and report no error.
    HistoryFile::load(String(u"\\history"), read, error);
    ASSERT_EQ(nullptr, error);
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"b\u00e9"}), texts(read));
}

TEST_F(HistoryFileTest, AMissingFileIsAnErrorAndLeavesTheListAsItWas)
{
    // An entry put in beforehand shows that the failed load neither empties the list nor adds to
    // it.
    read.addElement(new String(u"kept"));
    Exception* error = nullptr;
    HistoryFile::load(String(u"\\nothing"), read, error);
    ASSERT_NE(nullptr, error);
    delete error;
    EXPECT_EQ(std::vector<std::u16string>{u"kept"}, texts(read));
}

struct DamagedRow {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> entries;
};

// Counts and lengths are written as given, never derived from the texts, so a row can contradict
// itself: {7, u"cd"} claims 14 bytes and supplies 4.
std::string file(uint32_t count, std::initializer_list<std::pair<uint32_t, std::u16string>> entries)
{
    std::string bytes;
    put32(bytes, count);
    for (const auto& e : entries) {
        put32(bytes, e.first);
        bytes += chars(e.second);
    }
    return bytes;
}

class HistoryFileDamaged : public ::testing::TestWithParam<DamagedRow> {};

TEST_P(HistoryFileDamaged, ReadsTheWholeEntriesBeforeTheDamage)
{
    const DamagedRow& row = GetParam();
    Vector into(4);
    HistoryFile::parse(reinterpret_cast<const unsigned char*>(row.bytes.data()), static_cast<int>(row.bytes.size()),
                       into);
    EXPECT_EQ(row.entries, texts(into));
    into.removeAllElements(true);
}

// ShortCount passes its size because the literal holds a zero byte. HugeLength doubled wraps to -2
// as a 32-bit int, which a plain comparison with the bytes left would let through. ZeroLength is a
// whole entry and is kept on reading, although saving drops empty ones.
INSTANTIATE_TEST_SUITE_P(
    Rows, HistoryFileDamaged,
    ::testing::Values(DamagedRow{"Empty", "", {}}, DamagedRow{"ShortCount", std::string("\x02\x00", 2), {}},
                      DamagedRow{"CountBeyondTheEntries", file(9, {{2, u"ab"}}), {u"ab"}},
                      DamagedRow{"CountBelowTheEntries", file(1, {{2, u"ab"}, {2, u"cd"}}), {u"ab"}},
                      DamagedRow{"LengthPastTheEnd", file(2, {{2, u"ab"}, {7, u"cd"}}), {u"ab"}},
                      DamagedRow{"HugeLength", file(2, {{2, u"ab"}, {0xFFFFFFFFu, u"cd"}}), {u"ab"}},
                      DamagedRow{"HalfACharacter", file(1, {{1, u""}}) + "x", {}},
                      DamagedRow{"ZeroLength", file(2, {{0, u""}, {1, u"z"}}), {u"", u"z"}}),
    [](const ::testing::TestParamInfo<DamagedRow>& info) { return info.param.name; });

} // namespace
