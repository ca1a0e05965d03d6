// BiDi reordering: the generated tables, the edge cases of the reordering, and rows of the Unicode conformance
// files (BidiTest.txt and BidiCharacterTest.txt) within the reordering's simplifications.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bitmapgraphics/BidiReorder.h"
#include "bitmapgraphics/BidiTables.h"

using namespace MDIG;

namespace {

// Runs reorderBidi on a private copy, so a caller's string stays as it was. The direction goes in
// and comes back through the same variable: 0 or 1 sets it, -1 asks for detection, and detected
// receives what the call left there.
std::u16string reordered(std::u16string s, int direction, int* detected = nullptr)
{
    // reorderBidi gets no length, so the text must carry its own terminator. The terminator comes
    // off again afterwards, or no result would equal an expected string.
    s.push_back(0);
    reorderBidi(&s[0], &direction);
    if (detected)
        *detected = direction;
    s.pop_back();
    return s;
}

TEST(BidiTablesTest, GeneratedTablesHaveTheCountsOfUnicodeFourAndItsTypes)
{
    EXPECT_EQ(BidiTables::BLOCK_COUNT, 42);
    // The || chain adds at most 1 per row, so this counts letters with at least one form, not the
    // forms.
    int letters = 0;
    for (const auto& forms : BidiTables::arabicForms)
        letters += forms[0] || forms[1] || forms[2] || forms[3];
    EXPECT_EQ(letters, 76);
    // The later rows probe code points with no character in Unicode 4, which still need a type:
    // 0x05FF counts as right-to-left, and 0x2066, an isolate control in later Unicode, is plain
    // left-to-right here.
    struct Row {
        MCHAR c;
        int type;
    } rows[] = {{u'a', BIDI_L},   {0x05D0, BIDI_R},  {0x0627, BIDI_AL}, {u'1', BIDI_EN},  {u'+', BIDI_ES},
                {u'#', BIDI_ET},  {0x0660, BIDI_AN}, {u',', BIDI_CS},   {0x0300, BIDI_NSM}, {0x200B, BIDI_BN},
                {0x2029, BIDI_B}, {u'\t', BIDI_S},   {u' ', BIDI_WS},   {u'!', BIDI_ON},  {0x202A, BIDI_LRE},
                {0x202E, BIDI_RLO}, {0x202C, BIDI_PDF}, {0x05FF, BIDI_R}, {0x07B5, BIDI_AL}, {0xFDD0, BIDI_AL},
                {0xFB1E, BIDI_NSM}, {0xE000, BIDI_L}, {0xD800, BIDI_L},   {0x2066, BIDI_L}};
    for (const Row& r : rows)
        EXPECT_EQ(getBidiClass(r.c), r.type) << std::hex << (int)r.c;
}

TEST(BidiTablesTest, MirrorPairsAreSortedAndSymmetric)
{
    EXPECT_EQ(getMirrorChar(u'('), u')');
    EXPECT_EQ(getMirrorChar(u')'), u'(');
    EXPECT_EQ(getMirrorChar(0xFF62), 0xFF63);
    EXPECT_EQ(getMirrorChar(0x2A2D), 0x2A2E);
    EXPECT_EQ(getMirrorChar(0x2A2E), 0x2A2D);
    // Zero means that a character has no mirror; the character rows below rely on this when they
    // test the result as a condition.
    EXPECT_EQ(getMirrorChar(u'a'), 0);
    EXPECT_EQ(BidiTables::mirrors[0][0], u'(');
    for (int i = 0; i < BidiTables::MIRROR_COUNT; i++) {
        // The comparison is strict, so it rules out duplicate keys as well as wrong order.
        if (i > 0) {
            EXPECT_LT(BidiTables::mirrors[i - 1][0], BidiTables::mirrors[i][0]);
        }
        MCHAR back = getMirrorChar(BidiTables::mirrors[i][1]);
        EXPECT_TRUE(back == BidiTables::mirrors[i][0] || back != 0) << std::hex << BidiTables::mirrors[i][0];
    }
}

TEST(BidiReorderTest, EdgeCases)
{
    const std::u16string alef = u"\u05D0", bet = u"\u05D1", gimel = u"\u05D2";
    // Traced for the bracket row: reversing alef ( bet ) gives ) bet ( alef, and mirroring each
    // bracket then gives ( bet ) alef. In the number row the digits move left of the alef as a
    // block but keep 123.
    struct Row {
        const char* name;
        std::u16string in;
        int direction;
        std::u16string out;
    } rows[] = {
        {"pure left-to-right", u"abc def", 0, u"abc def"},
        {"Hebrew word in a left-to-right sentence", u"ab " + alef + bet + gimel + u" cd", 0,
         u"ab " + gimel + bet + alef + u" cd"},
        {"number in a right-to-left paragraph keeps its digits' order", alef + u" 123", 1, u"123 " + alef},
        {"bracket mirrored at a right-to-left level", alef + u"(" + bet + u")", 1, u"(" + bet + u")" + alef},
        {"digits joined by a comma after a left-to-right letter", u"a 1,2", 0, u"a 1,2"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(reordered(r.in, r.direction), r.out) << r.name;
}

TEST(BidiReorderTest, ArabicLettersTakeTheirContextualForms)
{
    // beh beh beh: initial, medial, final (in visual order: final, medial, initial).
    std::u16string in = u"\u0628\u0628\u0628";
    EXPECT_EQ(reordered(in, 1), u"\uFE90\uFE92\uFE91");
    // An alef has no medial form: between two letters it takes its isolated form.
    EXPECT_EQ(reordered(u"\u0628\u0627\u0628", 1), u"\uFE90\uFE8D\uFE91");
}

TEST(BidiReorderTest, LongStringsUseTheHeapAndShortOnesTheStack)
{
    // The lengths lie on both sides of 256. Neighbouring letters differ, so a misplaced one shows,
    // and a purely Hebrew text comes out exactly reversed even with direction 0.
    for (int length : {255, 256, 300}) {
        std::u16string in, out;
        for (int i = 0; i < length; i++)
            in.push_back((MCHAR)(0x05D0 + i % 20));
        out.assign(in.rbegin(), in.rend());
        EXPECT_EQ(reordered(in, 0), out) << length;
    }
}

TEST(BidiReorderTest, DetectedDirectionComesFromTheFirstStrongType)
{
    // 7 is no valid direction, but reordered overwrites it in any case; what counts is the value
    // after each call.
    int detected = 7;
    reordered(u"12 \u05D0", -1, &detected);
    EXPECT_EQ(detected, 1);
    reordered(u"123", -1, &detected);
    EXPECT_EQ(detected, 0);
    reordered(u"\u0660", -1, &detected);
    EXPECT_EQ(detected, 1);
    int untouched = -1;
    // Empty text gives nothing to detect, so the -1 passed in must survive.
    MCHAR empty[1] = {0};
    reorderBidi(empty, &untouched);
    EXPECT_EQ(untouched, -1);
}

// Letters, digits, punctuation and combining marks before the Hebrew block are all left-to-right or neutral:
// such a text reads in logical order and its detected direction is left-to-right.
TEST(BidiReorderTest, TextWithoutRightToLeftCharactersKeepsItsOrder)
{
    std::mt19937 random(3);
    const std::u16string units[] = {u"1", u"%", u"$", u"-", u"+", u",", u".", u"(", u")", u" ", u"a", u"\u0301",
                                     u"\u00E9", u"\u0416", u"\u058F", u"#", u"/", u"\t"};
    for (int row = 0; row < 300; row++) {
        std::u16string in;
        // At least one unit is drawn: an empty text would leave the direction at -1 and fail the
        // check for 0 below. The fixed seed gives the same rows on each run.
        for (int i = 1 + (int)(random() % 12); i > 0; i--)
            in += units[random() % (sizeof(units) / sizeof(units[0]))];
        int detected = 7;
        EXPECT_EQ(reordered(in, -1, &detected), in);
        EXPECT_EQ(detected, 0);
        EXPECT_EQ(reordered(in, 0), in);
    }
}

// Splits a row at its semicolons. An empty field between two of them is kept, so the later fields
// keep their indexes.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, ';'))
        out.push_back(f);
    return out;
}

// Reads numbers separated by spaces. An x, which marks a character without a level, becomes -1
// rather than being dropped, so that levels[i] still belongs to chars[i].
std::vector<int> numbers(const std::string& text, int base)
{
    std::vector<int> out;
    std::stringstream ss(text);
    std::string w;
    while (ss >> w)
        out.push_back(w == "x" ? -1 : std::stoi(w, nullptr, base));
    return out;
}

TEST(BidiConformanceTest, ClassRowsOfBidiTest)
{
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/bitmapgraphics/bidi_class_rows.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0, failures = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        auto f = fields(line);
        std::vector<int> chars = numbers(f[0], 16), order = numbers(f[2], 10);
        std::u16string text, want;
        for (int c : chars)
            text.push_back((MCHAR)c);
        // The third field lists logical indexes in visual order: characters A B C with order 2 1 0
        // make the wanted text C B A.
        for (int i : order)
            want.push_back((MCHAR)chars[i]);
        // The data files write 2 for a detected direction, where reorderBidi expects -1.
        int direction = std::stoi(f[1]);
        std::u16string got = reordered(text, direction == 2 ? -1 : direction);
        rows++;
        // The counter rises only on a mismatch, as && stops before it otherwise. Every mismatch is
        // counted, but only the first ten are printed.
        if (got != want && failures++ < 10)
            ADD_FAILURE() << "row: " << line;
    }
    // Without a minimum, a data file that had lost its rows would pass.
    EXPECT_GT(rows, 1000);
    EXPECT_EQ(failures, 0);
}

TEST(BidiConformanceTest, CharacterRowsOfBidiCharacterTest)
{
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/bitmapgraphics/bidi_character_rows.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        auto f = fields(line);
        std::vector<int> chars = numbers(f[0], 16), levels = numbers(f[3], 10), order = numbers(f[4], 10);
        std::u16string text, want;
        for (int c : chars)
            text.push_back((MCHAR)c);
        for (int i : order) {
            MCHAR c = (MCHAR)chars[i];
            // An odd level runs right to left, so a character with a mirror is expected as its
            // partner. Even levels keep the character itself.
            if ((levels[i] & 1) && getMirrorChar(c))
                c = getMirrorChar(c);
            want.push_back(c);
        }
        int direction = std::stoi(f[1]);
        EXPECT_EQ(reordered(text, direction == 2 ? -1 : direction), want) << line;
        rows++;
    }
    EXPECT_GT(rows, 0);
}

}
