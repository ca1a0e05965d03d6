// Distance texts in metric and imperial units, the rounding to three significant digits and the conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "pelox/UnitSystem.h"
#include "support/ByteStrings.h"

namespace {

// Checks the distance texts, the rounding and the unit conversions as plain calculations without
// any fixture. The table covers both sides of each change of format, from whole small units
// through hundredths of the big unit to whole big units. The single tests after it fix the
// constants behind those texts and the results for values that do not fit an int.
struct DistanceCase {
    const char* name;
    int kind;
    float metres;
    const char* text;
};

const DistanceCase distanceCases[] = {
    {"below_a_kilometre", 0, 998.0f, "998m"},
    {"rounds_up_past_the_threshold", 0, 999.4f, "1000m"},
    {"one_kilometre", 0, 1000.0f, "1.00km"},
    {"hundredths_with_a_leading_zero", 0, 1050.0f, "1.05km"},
    {"hundredths_cut_not_rounded", 0, 100999.0f, "100.99km"},
    {"above_a_hundred_kilometres", 0, 101000.0f, "101km"},
    {"three_digits_of_kilometres", 0, 1234000.0f, "1230km"},
    {"zero", 0, 0.0f, "0m"},
    {"small_rounds_half_up", 0, 12.5f, "13m"},
    {"yards_below_a_mile", 1, 1609.0f, "1760yd"},
    {"miles_with_hundredths", 1, 2000.0f, "1.24mi"},
    {"any_non_zero_kind_is_imperial", 7, 100.0f, "109yd"},
    {"many_miles", 1, 1000000.0f, "621mi"},
};

class FormatDistance : public testing::TestWithParam<DistanceCase> {};

TEST_P(FormatDistance, GivesTheText) {
    const DistanceCase& c = GetParam();
    EXPECT_EQ(narrow(UnitSystem(c.kind).formatDistance(c.metres)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatDistance, testing::ValuesIn(distanceCases),
                         [](const testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

TEST(UnitSystem, FieldsOfBothSystems) {
    UnitSystem metric(0);
    EXPECT_EQ(metric.kind, 0);
    EXPECT_EQ(metric.unitsPerBig, 1000);
    EXPECT_EQ(metric.factor, 1.0);
    EXPECT_EQ(narrow(metric.smallUnit), "m");
    EXPECT_EQ(narrow(metric.bigUnit), "km");
    UnitSystem imperial(1);
    EXPECT_EQ(imperial.unitsPerBig, 1760);
    // Exact equality needs the factor to be a double; a float holding 1.0936 would differ once
    // widened.
    EXPECT_EQ(imperial.factor, 1.0936);
    EXPECT_EQ(narrow(imperial.smallUnit), "yd");
    EXPECT_EQ(narrow(imperial.bigUnit), "mi");
}

TEST(UnitSystem, RoundSignificantKeepsThreeDigits) {
    EXPECT_EQ(UnitSystem::roundSignificant(998.0f, 1000), 998);
    EXPECT_EQ(UnitSystem::roundSignificant(999.0f, 1000), 999);
    EXPECT_EQ(UnitSystem::roundSignificant(1234.0f, 1000), 1230);
    // Halves go up: 1235 becomes 1240 while 1234 falls to 1230.
    EXPECT_EQ(UnitSystem::roundSignificant(1235.0f, 1000), 1240);
    EXPECT_EQ(UnitSystem::roundSignificant(987654.0f, 1000), 988000);
}

// Values no route carries must still give a number, never loop or overflow.
TEST(UnitSystem, OutOfRangeValuesSaturate) {
    EXPECT_EQ(UnitSystem::roundSignificant(INFINITY, 1000), INT_MAX);
    EXPECT_EQ(UnitSystem::roundSignificant(-INFINITY, 1000), INT_MIN);
    EXPECT_EQ(UnitSystem::roundSignificant(NAN, 1000), 0);
    EXPECT_EQ(UnitSystem::roundSignificant(FLT_MAX, 1000), INT_MAX);
    // A limit of zero or below gives 0 whatever the value.
    EXPECT_EQ(UnitSystem::roundSignificant(5.0f, 0), 0);
    EXPECT_EQ(UnitSystem::roundSignificant(5.0f, -3), 0);
    UnitSystem metric(0);
    // The number stops at INT_MAX and the unit is still added.
    EXPECT_EQ(narrow(metric.formatDistance(FLT_MAX)), "2147483647km");
    EXPECT_EQ(narrow(metric.formatDistance(INFINITY)), "2147483647km");
}

TEST(UnitSystem, Conversions) {
    // The factor 1.0936 would give about 1759.98 and fail, so this conversion is finer than the
    // one used for the texts.
    EXPECT_FLOAT_EQ(UnitSystem::metresToYards(1609.344f), 1760.0f);
    EXPECT_FLOAT_EQ(UnitSystem::yardsToMiles(1760.0f), 1.0f);
    EXPECT_FLOAT_EQ(UnitSystem::yardsToMetres(1000.0f), 914.4f);
    EXPECT_FLOAT_EQ(UnitSystem::metresToKilometres(2500.0f), 2.5f);
    // This one uses 1.609 km to the mile; the exact 1.609344 would give 16.09344.
    EXPECT_FLOAT_EQ(UnitSystem::milesToKilometres(10.0f), 16.09f);
    EXPECT_FLOAT_EQ(UnitSystem::kilometresToMiles(16.09f), 10.0f);
}

}  // namespace
