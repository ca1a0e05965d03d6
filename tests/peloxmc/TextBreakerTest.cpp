// Line cutting of free texts: break texts joined by line feeds, split line lists (trimmed and not), chunks taken
// off the front, word starts, and the edge cases of pieces at the separator, exact fits and widths below 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peloxmc/TextBreaker.h"

namespace {

using Lines = std::vector<std::u16string>;

// Takes the vector and its strings over, so that a test deletes both as a caller must.
Lines takeLines(Vector* v) {
    Lines out;
    // Null and an empty vector both come out as empty Lines, so a test that must tell them apart
    // compares the pointer itself with nullptr.
    if (!v) return out;
    // The texts are copied out before removeAllElements(true) deletes the strings. The cast holds
    // only for vectors of String.
    for (int i = 0; i < v->size(); ++i) out.emplace_back(static_cast<String*>(v->elementAt(i))->c_str());
    v->removeAllElements(true);
    delete v;
    return out;
}

// Keeps null as null, so that a row can ask for the default delimiters or for no separator, which
// is not the same as passing an empty string.
std::unique_ptr<String> optional(const char16_t* s) { return std::unique_ptr<String>(s ? new String(s) : nullptr); }

// A null in delimiters selects the default set; a null in separator leaves the text as one piece.
// The lines field holds the whole expected result with its line feeds, and count the number of
// lines in it.
struct BreakRow {
    const char* name;
    int width;
    const char16_t* delimiters;
    const char16_t* separator;
    std::u16string text;
    std::u16string lines;
    int count;
};

class BreakTextTest : public ::testing::TestWithParam<BreakRow> {};

TEST_P(BreakTextTest, JoinsTheLinesWithLineFeeds)
{
    const BreakRow& row = GetParam();
    auto delimiters = optional(row.delimiters);
    auto separator = optional(row.separator);
    TextBreaker breaker(row.width, delimiters.get());
    const String text(row.text.c_str(), static_cast<int>(row.text.size()));
    // No row expects -7, so a count that breakText left unset fails the comparison.
    int count = -7;
    std::unique_ptr<String> out(breaker.breakText(&text, count, separator.get()));
    EXPECT_EQ(row.lines, std::u16string(out->c_str()));
    EXPECT_EQ(row.count, count);
}

// A word is measured together with the delimiters after it, and the line is trimmed later. In
// AddressAtTen "Street " has 7 units and "12, " has 4, together 11, so they part although the
// trimmed "Street 12," would be exactly 10 wide. "Springfield" with its 11 units stays whole:
// breakText lets a long word overrun, where split cuts it.
INSTANTIATE_TEST_SUITE_P(
    Texts, BreakTextTest,
    ::testing::Values(
        BreakRow{"AddressAtTen", 10, nullptr, nullptr, u"Main Street 12, Springfield",
                 u"Main\nStreet\n12,\nSpringfield", 4},
        BreakRow{"ExactlyTheWidthStaysWhole", 10, nullptr, nullptr, u"Main,St 12", u"Main,St 12", 1},
        BreakRow{"Empty", 10, nullptr, nullptr, u"", u"", 1},
        BreakRow{"LongFirstWordOverruns", 8, nullptr, nullptr, u"Supercalifragilistic is long",
                 u"Supercalifragilistic\nis long", 2},
        BreakRow{"LeadingSeparatorGivesEmptyFirstLine", 10, nullptr, u"\n", u"\nabc def", u"\nabc def", 2},
        BreakRow{"PiecesBrokenEachOnTheirOwn", 6, nullptr, u"\n", u"one two three\nfour",
                 u"one\ntwo\nthree\nfour", 4},
        BreakRow{"OwnDelimiters", 4, u"/", nullptr, u"a/b/c/d/e", u"a/b/\nc/d/\ne", 3},
        BreakRow{"LeadingBlanksTrimmed", 20, nullptr, nullptr, u"   indented", u"indented", 1},
        BreakRow{"WidthZeroCountsAsOne", 0, nullptr, nullptr, u"ab cd", u"ab\ncd", 2},
        BreakRow{"NegativeWidthCountsAsOne", -5, nullptr, nullptr, u"ab cd", u"ab\ncd", 2}),
    [](const ::testing::TestParamInfo<BreakRow>& info) { return std::string(info.param.name); });

// Both lists come from the same text and width: lines is what split gives with blanks kept,
// trimmed is what splitLines gives.
struct SplitRow {
    const char* name;
    int width;
    const char16_t* separator;
    std::u16string text;
    Lines lines;
    Lines trimmed;
};

class SplitTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(SplitTest, CutsIntoChunkedLines)
{
    const SplitRow& row = GetParam();
    auto separator = optional(row.separator);
    TextBreaker breaker(row.width, nullptr);
    const String text(row.text.c_str(), static_cast<int>(row.text.size()));
    EXPECT_EQ(row.lines, takeLines(breaker.split(&text, separator.get())));
    EXPECT_EQ(row.trimmed, takeLines(breaker.splitLines(&text, separator.get())));
}

// In AddressAtTen the first ten units are "Main Stree", whose last delimiter is the blank at index
// 4, so "Main " is cut off. The next ten, "Street 12,", end in a comma, which does not end a
// chunk, so the cut falls after the blank at index 6. "Springfield" has no delimiter and is cut
// hard after ten units. With the separator "\r\n" the text is cut at "\r" and the "\n" stays in
// front of "cd", even in the trimmed list.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitTest,
    ::testing::Values(
        SplitRow{"AddressAtTen", 10, nullptr, u"Main Street 12, Springfield",
                 {u"Main ", u"Street ", u"12, ", u"Springfiel", u"d"},
                 {u"Main", u"Street", u"12,", u"Springfiel", u"d"}},
        SplitRow{"NoDelimiterCutsHard", 10, nullptr, u"abcdefghijklmnopqrstuvwxyzABCD",
                 {u"abcdefghij", u"klmnopqrst", u"uvwxyzABCD"},
                 {u"abcdefghij", u"klmnopqrst", u"uvwxyzABCD"}},
        SplitRow{"ShortPieceUnchanged", 10, nullptr, u" a b ", {u" a b "}, {u"a b"}},
        SplitRow{"EmptyPieceBetweenSeparators", 10, u"\n", u"ab\n\ncd", {u"ab", u"", u"cd"}, {u"ab", u"", u"cd"}},
        SplitRow{"OnlyTheSeparatorsFirstCharacterDropped", 10, u"\r\n", u"ab\r\ncd", {u"ab", u"\ncd"},
                 {u"ab", u"\ncd"}},
        SplitRow{"WidthZeroCountsAsOne", 0, nullptr, u"abc", {u"a", u"b", u"c"}, {u"a", u"b", u"c"}}),
    [](const ::testing::TestParamInfo<SplitRow>& info) { return std::string(info.param.name); });

TEST(TextBreakerTest, SplitAnswersNullForNoText)
{
    TextBreaker breaker(10, nullptr);
    const String empty;
    EXPECT_EQ(nullptr, breaker.split(&empty, nullptr));
    EXPECT_EQ(nullptr, breaker.splitLines(&empty, nullptr));
    EXPECT_EQ(nullptr, breaker.split(nullptr, nullptr));
    int count = 0;
    // Unlike split, breakText answers an empty string for a null text and counts it as one line,
    // so its callers get an object to delete in this case too.
    std::unique_ptr<String> out(breaker.breakText(nullptr, count, nullptr));
    EXPECT_EQ(0, out->length());
    EXPECT_EQ(1, count);
}

// Chunk and rest joined give the text again: takeChunk drops and trims nothing.
struct ChunkRow {
    const char* name;
    std::u16string text;
    std::u16string chunk;
    std::u16string rest;
};

TEST(TextBreakerTest, TakeChunkCutsTheFrontOff)
{
    // Only indexes 1 to 9 are searched for a delimiter at width 10. In "ab cd.efghijk" the last
    // one is the full stop at index 5, so six units are taken. A blank at index 10 comes too late
    // and leads the rest, and one at index 0 would give a chunk of a lone blank, so it is passed
    // over.
    const ChunkRow rows[] = {
        {"NoDelimiterHardCut", u"abcdefghijklmnopqrstuvwxyzABCD", u"abcdefghij", u"klmnopqrstuvwxyzABCD"},
        {"CommaNeverEndsAChunk", u"abcde,fghijklmn", u"abcde,fghi", u"jklmn"},
        {"AfterTheLastDelimiter", u"ab cd.efghijk", u"ab cd.", u"efghijk"},
        {"DelimiterAtIndexZeroIgnored", u" abcdefghijkl", u" abcdefghi", u"jkl"},
        {"ShortTextWhole", u"abc", u"abc", u""},
        {"DelimiterAtTheWidthNotSeen", u"abcdefghij klm", u"abcdefghij", u" klm"},
    };
    TextBreaker breaker(10, nullptr);
    for (const ChunkRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The text must not be const: takeChunk shortens it in place to what is left, which the
        // last expectation of the loop reads.
        String text(row.text.c_str());
        std::unique_ptr<String> chunk(breaker.takeChunk(&text));
        ASSERT_NE(nullptr, chunk);
        EXPECT_EQ(row.chunk, std::u16string(chunk->c_str()));
        EXPECT_EQ(row.rest, std::u16string(text.c_str()));
    }
    String empty;
    EXPECT_EQ(nullptr, breaker.takeChunk(&empty));
    EXPECT_EQ(nullptr, breaker.takeChunk(nullptr));
}

TEST(TextBreakerTest, AHardCutNeverSplitsACharacterOutsideTheBasicPlane)
{
    // U+1F600 and U+20000 each take two units, a high and a low surrogate.
    struct Row {
        const char* name;
        int width;
        std::u16string text;
        std::u16string chunk;
        std::u16string rest;
    } rows[] = {
        {"PairAcrossTheWidthStaysBehind", 10, u"abcdefghi\U0001F600xyz", u"abcdefghi", u"\U0001F600xyz"},
        {"PairEndingAtTheWidthIsTaken", 10, u"abcdefgh\U0001F600xyz", u"abcdefgh\U0001F600", u"xyz"},
        {"OnlyPairs", 5, u"\U00020000\U00020000\U00020000\U00020000", u"\U00020000\U00020000",
         u"\U00020000\U00020000"},
        {"WidthOneTakesThePairWhole", 1, u"\U0001F600a", u"\U0001F600", u"a"},
    };
    // Widths count units, not characters. After nine letters the pair takes indexes 9 and 10, so a
    // cut at 10 would part it and the chunk ends at 9. At width 5 two pairs make 4 units and a
    // third does not fit. At width 1 the pair is taken whole, one unit over the width, since a
    // chunk of nothing would never shorten the text.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextBreaker breaker(row.width, nullptr);
        String text(row.text.c_str());
        std::unique_ptr<String> chunk(breaker.takeChunk(&text));
        ASSERT_NE(nullptr, chunk);
        EXPECT_EQ(row.chunk, std::u16string(chunk->c_str()));
        EXPECT_EQ(row.rest, std::u16string(text.c_str()));
    }
}

TEST(TextBreakerTest, SplitKeepsEveryCharacterOutsideTheBasicPlaneOnOneLine)
{
    TextBreaker breaker(3, nullptr);
    String text(u"ab\U0001F600cd\U0001F601");
    // With a width of 3, "ab" leaves room for only half of the first pair and ends at 2 units. The
    // pair with "c" fills 3, and so does "d" with the second pair.
    EXPECT_EQ((Lines{u"ab", u"\U0001F600c", u"d\U0001F601"}), takeLines(breaker.split(&text, nullptr)));
}

TEST(TextBreakerTest, NextBreakFindsTheNextWord)
{
    // The expected value is an index into the whole text, not a distance from the start: "a,,b"
    // searched from 1 gives 2. A start at or past the end gives 0, while a text without a further
    // delimiter gives its length, so a caller can tell the two apart.
    struct Row {
        const char* name;
        const char16_t* text;
        int from;
        int expected;
    } rows[] = {
        {"CommaAndBlank", u"a, b", 0, 3},
        {"CommaStopsARun", u",,", 0, 1},
        {"CommaStopsARunInside", u"a,,b", 1, 2},
        {"RunOfOtherDelimiters", u"a. -b", 0, 4},
        {"NoDelimiterGivesLength", u"abc", 0, 3},
        {"FromTheEnd", u"abc", 3, 0},
        {"FromBeyondTheEnd", u"abc", 9, 0},
        {"Empty", u"", 0, 0},
    };
    TextBreaker breaker(10, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const String text(row.text);
        EXPECT_EQ(row.expected, breaker.nextBreak(&text, row.from));
    }
    EXPECT_EQ(0, breaker.nextBreak(nullptr, 0));
}

TEST(TextBreakerTest, AppendIfFitsKeepsTheWidth)
{
    TextBreaker breaker(5, nullptr);
    String line(u"abc");
    // 3 + 2 units are exactly the width and still fit. The refused sixth unit must leave the line
    // untouched, which the comparison at the end checks.
    EXPECT_TRUE(breaker.appendIfFits(line, String(u"de")));
    EXPECT_FALSE(breaker.appendIfFits(line, String(u"f")));
    EXPECT_EQ(u"abcde", std::u16string(line.c_str()));
}

TEST(TextBreakerTest, DelimitersDefaultOrCopied)
{
    EXPECT_EQ(u",;-.| ", std::u16string(TextBreaker(10, nullptr).getDelimiters().c_str()));
    String own(u"/");
    TextBreaker breaker(10, &own);
    // Changing the caller's string after construction must not reach the breaker, which keeps its
    // own copy.
    own.assign(u"x");
    EXPECT_EQ(u"/", std::u16string(breaker.getDelimiters().c_str()));
}

}  // namespace
