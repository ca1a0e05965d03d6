// Painter lines read into layer attributes: fields, kinds, visibility by zoom, widths by zoom, and lines that are
// short, lack colours or give bad counts.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>

#include "maplet/LayerAttributes.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Builds LayerAttributes objects from a layer number and a painter line of fields split by '|',
// then checks the parsed fields and the answers derived from them. The number yields the kind,
// while the line yields limits, flags, colours and width steps. Width is state: it stays at its
// starting value until updateWidth is given a metres-per-pixel figure, so the width tests call
// that before they read stepWidth and width. Lines that cannot be read completely still give an
// object, but one with the HIDDEN flag set and, where the log is checked, a message read back
// through logText().
class LayerAttributesTest : public LoggedRuntimeTest {};

// The order is name, upper and lower metres-per-pixel limits, symbol, style flags, minimum pixels,
// minimum detail, then a colour count (8) with its colours, a width count (6) with its threshold
// and width values, and three closing fields starting with the font name. Both counts decide where
// the following fields begin, so changing one means changing the number of values after it.
const char* FULL = "Main road|-1|0.5|7|6|3|2|8|1|2|3|4|5|6|7|16777215|6|50|3|20|5|10|8|Helvetica|1|12";

TEST_F(LayerAttributesTest, ReadsEveryFieldOfALine)
{
    LayerAttributes a(2100, String(FULL));
    EXPECT_TRUE(a.name.equals(u"Main road"));
    EXPECT_EQ(a.maxMetresPerPixel, -1.0);
    EXPECT_EQ(a.minMetresPerPixel, 0.5);
    EXPECT_EQ(a.symbol, 7);
    EXPECT_EQ(a.styleFlags, 6);
    EXPECT_EQ(a.minPixels, 3);
    EXPECT_EQ(a.minDetail, 2);
    ASSERT_EQ(a.colourCount, 8);
    // Only the low 24 bits are compared, so the test doesn't depend on what the value holds above
    // them.
    EXPECT_EQ(a.colours[0].value & 0xFFFFFF, 1u);
    EXPECT_EQ(a.colours[7].value & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(a.widthStepCount, 6);
    EXPECT_EQ(a.widthSteps[4], 10);
    EXPECT_EQ(a.widthSteps[5], 8);
    // No zoom has been applied yet, so both widths are still 1 and none of the parsed steps is in
    // effect.
    EXPECT_EQ(a.stepWidth, 1);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(logText(), "");
}

TEST_F(LayerAttributesTest, RepeatedSeparatorsCountAsOne)
{
    std::string doubled = FULL;
    // The first "|7|6|" is the symbol and style flags pair. Had the extra separators made empty
    // fields, these and the counts behind them would have shifted.
    doubled.replace(doubled.find("|7|6|"), 5, "||7|||6|");
    LayerAttributes a(2100, String(doubled.c_str()));
    EXPECT_EQ(a.symbol, 7);
    EXPECT_EQ(a.styleFlags, 6);
    EXPECT_EQ(a.colourCount, 8);
    EXPECT_FALSE(a.styleFlags & LayerAttributes::HIDDEN);
}

TEST_F(LayerAttributesTest, KindFollowsTheHundredsOrThousands)
{
    // From 1000 up the kind is the number of thousands, below that the number of hundreds: 1205
    // gives 1, 999 gives 9 and 45 gives 0.
    const struct {
        int number, kind;
    } rows[] = {{1205, 1}, {305, 3}, {45, 0}, {2100, 2}, {199, 1}, {999, 9}, {1000, 1}, {3999, 3}};
    for (const auto& row : rows) {
        LayerAttributes a(row.number, String(FULL));
        EXPECT_EQ(a.kind, row.kind) << row.number;
    }
}

TEST_F(LayerAttributesTest, VisibleOnlyStrictlyBetweenTheLimits)
{
    // Style flags of 2 leave the layer visible, so the limits 200 and 0.5 alone decide the rows;
    // both limits are themselves excluded.
    LayerAttributes a(305, String("Sight|200|0.5|3|2|0|-1|8|0|0|0|0|0|0|0|0|0|Helvetica|0|10"));
    const struct {
        double m;
        bool visible;
    } rows[] = {{200, false}, {199.9, true}, {0.5, false}, {0.51, true}, {1000, false}, {0, false}};
    for (const auto& row : rows)
        EXPECT_EQ(a.isVisibleAt(row.m), row.visible) << row.m;

    // An upper limit of -1 means no upper limit, whereas a lower limit of 0 still excludes 0
    // itself.
    LayerAttributes open(305, String("Sight|-1|0|3|2|0|-1|8|0|0|0|0|0|0|0|0|0|Helvetica|0|10"));
    EXPECT_TRUE(open.isVisibleAt(1e9));
    EXPECT_FALSE(open.isVisibleAt(0)) << "not above the lower limit";
    // Differs from the line above only in its style flags, 1 instead of 2, so the hidden result at
    // 10 comes from the flag and not from the limits.
    LayerAttributes hidden(305, String("Sight|-1|0|3|1|0|-1|8|0|0|0|0|0|0|0|0|0|Helvetica|0|10"));
    EXPECT_FALSE(hidden.isVisibleAt(10));
}

TEST_F(LayerAttributesTest, EmptyAttributesAreNeverVisible)
{
    LayerAttributes none;
    EXPECT_EQ(none.layerNumber, 0);
    EXPECT_EQ(none.colourCount, 0);
    for (double m : {0.0, 0.5, 12.0, 1e6})
        EXPECT_FALSE(none.isVisibleAt(m)) << m;
}

// Worked by hand from the pairs (50, 3) (20, 5) (10, 8): between two thresholds the width runs linearly from one
// pair's width to the next; below the last threshold it grows from the last width towards twice it at 0.
TEST_F(LayerAttributesTest, WidthFollowsTheZoomSteps)
{
    LayerAttributes a(2100, String(FULL));
    // A threshold takes effect only below it: at 20 the step is still 3 although the width has
    // already reached 5. At 15 the width is 5 + 3 * 5 / 10 = 6.5, cut to 6; at 0.5 it is 8 + 8 *
    // 9.5 / 10 = 15.6, cut to 15.
    const struct {
        double m;
        int stepWidth, width;
    } rows[] = {{15, 5, 6}, {60, 1, 1}, {5, 8, 12}, {50, 1, 1}, {35, 3, 4}, {20, 3, 5}, {10, 5, 8}, {0.5, 8, 15}};
    // One object serves the rows, which jump in and out, so a width left over from the previous
    // zoom would show.
    for (const auto& row : rows) {
        a.updateWidth(row.m);
        EXPECT_EQ(a.stepWidth, row.stepWidth) << row.m;
        EXPECT_EQ(a.width, row.width) << row.m;
        EXPECT_EQ(a.cachedMetresPerPixel, row.m);
    }
}

TEST_F(LayerAttributesTest, WidthIsCappedAtOneHundred)
{
    LayerAttributes a(2100, String("Wide|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|2|1000|90|Helvetica|0|10"));
    a.updateWidth(1);
    // The uncapped width would be 90 + 90 * 999 / 1000, about 179; the step's own 90 is below the
    // cap and stays.
    EXPECT_EQ(a.stepWidth, 90);
    EXPECT_EQ(a.width, 100);
}

// A step's own width sizes strokes and the hit tests' reach: it keeps to the same 0..100 as the width.
TEST_F(LayerAttributesTest, StepWidthsKeepToTheWidthCap)
{
    const struct {
        const char* width;
        int stepWidth;
    } rows[] = {{"2000000000", 100}, {"101", 100}, {"100", 100}, {"-50", 0}, {"-2147483648", 0}, {"0", 0}};
    for (const auto& row : rows) {
        std::string line = std::string("Wide|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|2|1000|") + row.width + "|Helvetica|0|10";
        LayerAttributes a(2100, String(line.c_str()));
        a.updateWidth(1);
        EXPECT_EQ(a.stepWidth, row.stepWidth) << row.width;
        EXPECT_GE(a.width, 0) << row.width;
        EXPECT_LE(a.width, LayerAttributes::MAX_WIDTH) << row.width;
    }
}

// Two pairs with one threshold leave nothing to interpolate over: the width is the step's own. The
// floating-point flags show any division by zero or conversion of an infinite width on the way.
TEST_F(LayerAttributesTest, EqualThresholdsNeverDivideByZero)
{
    // The leading number in pairs is the count of width values. At 15 the second pair wins, giving
    // 8 + 8 * 5 / 20 = 10; at 30 the width is 2 + 3 * 10 / 20 = 3.5, cut to 3. In the last row a
    // threshold of 0 would be the divisor, but 0 is not below it, so the width stays 1.
    const struct {
        const char* pairs;
        double m;
        int stepWidth, width;
    } rows[] = {{"4|20|5|20|8", 15, 8, 10}, {"4|20|5|20|8", 20, 1, 1}, {"6|40|2|20|5|20|9", 30, 2, 3},
                {"4|0|5|0|8", 0, 1, 1}};
    for (const auto& row : rows) {
        std::string line = std::string("Odd|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|") + row.pairs + "|Helvetica|0|10";
        LayerAttributes a(2100, String(line.c_str()));
        // The flags are sticky, so whatever parsing raised has to be cleared for the check to
        // speak of updateWidth alone.
        std::feclearexcept(FE_ALL_EXCEPT);
        a.updateWidth(row.m);
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID)) << row.pairs << " at " << row.m;
        EXPECT_EQ(a.stepWidth, row.stepWidth) << row.pairs << " at " << row.m;
        EXPECT_EQ(a.width, row.width) << row.pairs << " at " << row.m;
    }
}

TEST_F(LayerAttributesTest, FewerThanEightColoursHideTheLayer)
{
    // The line is consistent in itself, with three colours after a count of 3, so it is the count
    // that hides the layer and not a missing field.
    LayerAttributes a(2100, String("Short|-1|0|0|2|0|-1|3|1|2|3|0|Helvetica|0|10"));
    EXPECT_TRUE(a.styleFlags & LayerAttributes::HIDDEN);
    EXPECT_FALSE(a.isVisibleAt(10));
    EXPECT_NE(logText().find("LayerAttributes: layer 2100 hidden, colour count out of range"), std::string::npos)
        << logText();
}

// Every line cut short after any of its fields is hidden with a log line, and nothing is read beyond it.
TEST_F(LayerAttributesTest, LinesCutShortHideTheLayer)
{
    std::string full = FULL;
    int cuts = 0;
    // Each cut drops the separator too, from the bare name up to a line lacking only its last
    // field.
    for (size_t at = full.find('|'); at != std::string::npos; at = full.find('|', at + 1)) {
        LayerAttributes a(77, String(full.substr(0, at).c_str()));
        EXPECT_TRUE(a.styleFlags & LayerAttributes::HIDDEN) << full.substr(0, at);
        cuts++;
    }
    // The loop never yields an empty line, so it is tried apart and accounts for the extra one in
    // the expected log count.
    LayerAttributes empty(77, String(""));
    EXPECT_TRUE(empty.styleFlags & LayerAttributes::HIDDEN);
    std::string log = logText();
    int lines = 0;
    for (size_t at = log.find("LayerAttributes: layer 77 hidden"); at != std::string::npos;
         at = log.find("LayerAttributes: layer 77 hidden", at + 1))
        lines++;
    // Equality also rules out a second message for the same line.
    EXPECT_EQ(lines, cuts + 1);
}

TEST_F(LayerAttributesTest, CountsOutsideTheCapsHideTheLayer)
{
    const char* rows[] = {
        "Many|-1|0|0|0|0|-1|100000|0|0|0|0|0|0|0|0|0|Helvetica|0|10",
        "Negative|-1|0|0|0|0|-1|-8|0|0|0|0|0|0|0|0|0|Helvetica|0|10",
        "Pairs|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|2000000000|Helvetica|0|10",
        "Minus|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|-2|Helvetica|0|10",
    };
    for (const char* row : rows) {
        LayerAttributes a(9, String(row));
        EXPECT_TRUE(a.styleFlags & LayerAttributes::HIDDEN) << row;
    }
}

// An odd count of width values uses the whole pairs only.
TEST_F(LayerAttributesTest, OddWidthCountUsesWholePairs)
{
    LayerAttributes a(2100, String("Odd|-1|0|0|0|0|-1|8|0|0|0|0|0|0|0|0|3|50|4|20|Helvetica|0|10"));
    EXPECT_FALSE(a.styleFlags & LayerAttributes::HIDDEN);
    a.updateWidth(10);
    EXPECT_EQ(a.stepWidth, 4);
    // The lone 20 is dropped, leaving the pair (50, 4); integer division gives 4 + 160 / 50 = 7.
    EXPECT_EQ(a.width, 4 + 4 * 40 / 50);
}

TEST_F(LayerAttributesTest, SameColourMarksEqualNeighbours)
{
    LayerAttributes a(1100, String("Park|-1|0|0|0|0|-1|8|5|5|6|7|7|7|0|1|0|Helvetica|0|10"));
    // Entry i compares colour i with colour i + 1, so eight colours give seven answers; index 7
    // has no right-hand neighbour and yields false, as does -1.
    const bool same[] = {true, false, false, true, true, false, false};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(a.isSameColour(i), same[i]) << i;
    EXPECT_FALSE(a.isSameColour(7));
    EXPECT_FALSE(a.isSameColour(-1));
}

}  // namespace
