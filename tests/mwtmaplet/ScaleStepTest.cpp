// The scale bar's round length: hand-worked lengths in metres, kilometres, yards and miles, the turn from yards to
// tenths of a mile, a room too small for two units, and scales no map gives.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "mwtmaplet/ScaleStep.h"
#include "support/Text16.h"

namespace {

struct Row {
    const char* what;
    double mpp;
    int width;
    bool metric;
    const char16_t* text;
    int bar;
};

class ScaleStepRows : public ::testing::TestWithParam<Row> {};

TEST_P(ScaleStepRows, ChoosesTheLongestRoundLengthThatFits)
{
    const Row& row = GetParam();
    String text;
    int bar = 100;
    ScaleStep::choose(row.mpp, row.width, row.metric, text, bar);
    EXPECT_EQ(std::u16string(row.text), chars16(text));
    EXPECT_EQ(row.bar, bar);
}

// Lengths worked by hand: pixels = units / metres per pixel (yards: / (mpp * 1.0936)), cut to whole pixels.
const Row rows[] = {
    // 2 m is 4 px ... 50 m 100 px; 100 m would take 200.
    {"half_a_metre_a_pixel", 0.5, 120, true, u"50 m", 100},
    // 2000 m is 66.7 px; 5000 m would take 166.7.
    {"thirty_metres_a_pixel", 30, 120, true, u"2 km", 66},
    // 500 m is 100 px; 1000 m would take 200.
    {"five_metres_a_pixel", 5, 120, true, u"500 m", 100},
    // 1000 yd is 45.7 px, 2000 yd 91.4 px, more than 1093 yd: tenths of a mile of 8.05 px; 10 tenths are 80.5 px,
    // 20 would take 160.9.
    {"yards_turn_to_miles", 20, 100, false, u"1 mi", 80},
    // 1000 yd is 91.4 px; 2000 yd would take 182.9: it stays in yards.
    {"yards_up_to_a_thousand", 10, 100, false, u"1000 yd", 91},
    // 1 yd is 91.4 px, 2 yd would take 182.9: one yard at its own length.
    {"one_yard", 0.01, 100, false, u"1 yd", 91},
    // 1 m is 50 px, 2 m would take 100 of the 80 there are: one metre at its own length.
    {"not_two_units", 0.02, 80, true, u"1 m", 50},
    // A scale no map gives counts as 0.01 m a pixel: 1 m is 100 px, 2 m would take 200.
    {"zero_scale", 0.0, 120, true, u"1 m", 100},
    {"scale_not_a_number", std::numeric_limits<double>::quiet_NaN(), 120, true, u"1 m", 100},
    {"endless_scale", std::numeric_limits<double>::infinity(), 120, true, u"1 m", 100},
    // Every candidate fits until the steps end at a million kilometres (100 px).
    {"steps_end", 1e7, 120, true, u"1000000 km", 100},
};

INSTANTIATE_TEST_SUITE_P(Hand, ScaleStepRows, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.what); });

TEST(ScaleStep, OneUnitWiderThanTheRoomKeepsItsOwnLength)
{
    // 1 m is 1000 px at 0.001 m a pixel.
    String text;
    int bar = 100;
    ScaleStep::choose(0.001, 120, true, text, bar);
    EXPECT_EQ(u"1 m", chars16(text));
    EXPECT_EQ(1000, bar);
    // A unit longer than any picture is held at 8192 pixels.
    ScaleStep::choose(1e-7, 120, true, text, bar);
    EXPECT_EQ(8192, bar);
}

TEST(ScaleStep, TextsOfEachUnit)
{
    struct Case {
        int64_t step;
        ScaleStep::Unit unit;
        const char16_t* text;
    };
    const Case cases[] = {
        {500, ScaleStep::METRES, u"500 m"},   {1000, ScaleStep::METRES, u"1 km"},
        {5000, ScaleStep::METRES, u"5 km"},   {2000, ScaleStep::YARDS, u"2000 yd"},
        {1, ScaleStep::TENTH_MILES, u"0.1 mi"}, {2, ScaleStep::TENTH_MILES, u"0.2 mi"},
        {5, ScaleStep::TENTH_MILES, u"0.5 mi"}, {10, ScaleStep::TENTH_MILES, u"1 mi"},
        {50, ScaleStep::TENTH_MILES, u"5 mi"},
    };
    for (const Case& c : cases) {
        String text(u"old");
        ScaleStep::format(c.step, c.unit, text);
        EXPECT_EQ(std::u16string(c.text), chars16(text)) << c.step;
    }
}

} // namespace
