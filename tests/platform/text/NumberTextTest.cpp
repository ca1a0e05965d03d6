// The gcvt text of doubles and the wcstod/wcstoll-style parsers.
#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Checks number formatting and parsing through tables of inputs and exact results. The parsers are
// given a text and its length; parseDouble can also report how many characters it used, which the
// tests compare along with the value. Short decimals are measured against strtod instead of fixed
// values. One test switches the process-wide numeric locale and has to put it back for the tests
// that follow.
TEST(NumberTextTest, GcvtForms) {
    struct Row {
        double value;
        int digits;
        const char* text;
    };
    // The digit count means significant digits: 123.456 at 5 gives 123.46. 99999 fits in 5 digits
    // and stays plain, while 123456 needs 6 and turns to an exponent. On the small side 0.1 stays
    // plain and 0.09 does not. The point stays even with nothing after it, and exponents have at
    // least three digits.
    const Row rows[] = {
        {1.0, 16, "1."},
        {100.0, 16, "100."},
        {-0.5, 16, "-0.5"},
        {0.0, 16, "0."},
        {123.456, 5, "123.46"},
        {123456.0, 5, "1.2346e+005"},
        {99999.0, 5, "99999."},
        {0.1, 16, "0.1"},
        {0.09, 16, "9.e-002"},
        {1.25e-10, 16, "1.25e-010"},
        {6.02214076e23, 16, "6.02214076e+023"},
        {1e-300, 16, "1.e-300"},
        {2.0 / 3.0, 16, "0.6666666666666666"},
        {5.0, 1, "5."},
        {std::numeric_limits<double>::infinity(), 16, "inf"},
        {-std::numeric_limits<double>::infinity(), 16, "-inf"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(plat::gcvt(r.value, r.digits), r.text) << r.value;
    }
    EXPECT_EQ(plat::gcvt(std::nan(""), 16), "nan");
}

TEST(NumberTextTest, ParseDoubleReportsWhatItUsed) {
    struct Row {
        const MCHAR* text;
        double value;
        size_t used;
    };
    // Skipped leading blanks count as used, so "  3.5kg" gives 2 + 3 = 5, but with no number after
    // them the count is 0. An exponent without digits is left out: "1e+" uses 1. Hexadecimal is
    // not read, so "0x10" stops after its zero.
    const Row rows[] = {
        {u"  3.5kg", 3.5, 5}, {u"-1e3", -1000.0, 4}, {u"x", 0.0, 0}, {u"", 0.0, 0}, {u"  ", 0.0, 0},
        {u"1e+", 1.0, 1}, {u"0.25\u00b0", 0.25, 4}, {u"\u00a0" u"7", 7.0, 2}, {u"-", 0.0, 0},
        {u"0x10", 0.0, 1}, {u"-0X1A", 0.0, 2}, {u"0x1p3", 0.0, 1},
    };
    for (const Row& r : rows) {
        // Starts at a count no row expects, so a parser that leaves it unset fails.
        size_t used = 99;
        std::u16string text(r.text);
        EXPECT_EQ(plat::parseDouble(text.c_str(), text.size(), &used), r.value);
        EXPECT_EQ(used, r.used);
    }
    EXPECT_EQ(plat::parseDouble(u"1e999", 5), HUGE_VAL);
    // The length bounds the read: the digits after it are not part of the number.
    EXPECT_EQ(plat::parseDouble(u"12345", 2), 12.0);
}

TEST(NumberTextTest, ShortDecimalsReadAsTheCLibraryReadsThem) {
    // Up to 15 digits, where the digits alone give the value, and beyond, around the halfway points of doubles.
    const char* texts[] = {"0.1", "0.3", "2.675", "123456789012345", "1234567890.12345", "0.000000000000001",
                           "9007199254740993", "0.1000000000000000055511151231257827", "-0", "-0.0", "+7.", ".5",
                           "999999999999999.9", "4.35 km", "1.7976931348623157", "0.30000000000000004"};
    for (const char* t : texts) {
        const std::string narrow(t);
        // Widening char by char is enough because the texts are ASCII, and it keeps positions
        // equal for the comparison of lengths used.
        const std::u16string text(narrow.begin(), narrow.end());
        char* end = nullptr;
        const double expected = std::strtod(t, &end);
        size_t used = 0;
        const double got = plat::parseDouble(text.c_str(), text.size(), &used);
        EXPECT_EQ(expected, got) << t;
        // -0.0 equals 0.0, so only the sign bit tells "-0" from "0".
        EXPECT_EQ(std::signbit(expected), std::signbit(got)) << t;
        EXPECT_EQ(static_cast<size_t>(end - t), used) << t;
    }
}

TEST(NumberTextTest, ParsingIgnoresTheProcessLocale) {
    // A locale with a decimal comma must not change how numbers are read or written.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string it returned.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    // A parser that followed the locale would stop at the point and give 1.
    EXPECT_EQ(plat::parseDouble(u"1.5", 3), 1.5);
    EXPECT_EQ(plat::gcvt(1.5, 16), "1.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberTextTest, ParseLongSaturates) {
    struct Row {
        const MCHAR* text;
        int64_t value;
    };
    // The limits themselves must parse exactly; one step beyond, the result stays at the limit
    // instead of wrapping round.
    const Row rows[] = {
        {u"9223372036854775807", INT64_MAX}, {u"9223372036854775808", INT64_MAX},
        {u"-9223372036854775808", INT64_MIN}, {u"-9223372036854775809", INT64_MIN},
        {u" +17x", 17}, {u"x17", 0}, {u"", 0},
    };
    for (const Row& r : rows) {
        std::u16string text(r.text);
        EXPECT_EQ(plat::parseLong(text.c_str(), text.size()), r.value);
    }
}

}  // namespace
