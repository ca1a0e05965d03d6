// Integer, Long, Float and Double: boxing, text in both directions and the data-stream bit pattern of doubles.
#include "mbase/Double.h"
#include "mbase/Float.h"
#include "mbase/Integer.h"
#include "mbase/Long.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "RuntimeTestSupport.h"

namespace {

// Takes the length from the String instead of looking for a terminator, so a wrong length or stray
// characters show up in the comparison. The number tests turn results into std::u16string here,
// then feed tables of text or bit patterns back through the parsers and converters.
std::u16string text(const String& s) {
    return std::u16string(s.c_str(), s.length());
}

// Starts from "=" so that a result also proves appendTo keeps what the String already held.
std::u16string appended(int n, bool hex) {
    String s("=");
    Integer::appendTo(s, n, hex);
    return text(s);
}

TEST(IntegerTest, AppendToDecimalAndHex) {
    EXPECT_EQ(appended(-255, false), u"=-255");
    // Hex shows the 32-bit two's complement pattern without a minus sign or leading zeros: -255 is
    // 0xFFFFFF01.
    EXPECT_EQ(appended(-255, true), u"=ffffff01");
    EXPECT_EQ(appended(-1, true), u"=ffffffff");
    EXPECT_EQ(appended(0, true), u"=0");
    EXPECT_EQ(appended(0x12ab40, true), u"=12ab40");
    EXPECT_EQ(appended(INT32_MIN, false), u"=-2147483648");
}

TEST(IntegerTest, ToStringHasRoomForAnyInt) {
    String s = Integer::toString(INT32_MIN);
    EXPECT_EQ(text(s), u"-2147483648");
    // The longest int text, "-2147483648", has 11 characters, so it fits in this capacity without
    // growing.
    EXPECT_EQ(s.capacity(), 15);
    Integer i(42);
    EXPECT_EQ(text(i.toString()), u"42");
    // toStringNew hands over a heap String that the caller must delete.
    String* heap = i.toStringNew();
    EXPECT_EQ(text(*heap), u"42");
    delete heap;
}

TEST(IntegerTest, ParseIntRadix16) {
    struct Row {
        const MCHAR* text;
        int value;
    };
    // Hex text may have a minus sign and either letter case. Eight digits fill the whole int, so
    // "ffffffff" is -1 and not an overflow. "100000000" is 2^32, whose low 32 bits are 0.
    const Row rows[] = {
        {u"-1a", -26}, {u"1A", 26}, {u"1a", 26}, {u"", 0}, {u"ffffffff", -1}, {u"7FFFFFFF", INT32_MAX},
        {u"100000000", 0}, {u"-", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Integer::parseInt(String(row.text), 16), row.value) << std::string(row.text, row.text + 1);
    }
}

// Radix 16 rejects the whole text when any character is wrong: "12 " gives 0, not 0x12, and "1g"
// does not give 1. Radix 10 is lenient and keeps the digits before the first bad character.
TEST(IntegerTest, ParseIntRadix16GarbageGivesZeroAndGoesOn) {
    const MCHAR* garbage[] = {u"0x1a", u"1g", u"12 ", u"--1", u"1-", u"\u00ff"};
    for (const MCHAR* g : garbage) {
        EXPECT_EQ(Integer::parseInt(String(g), 16), 0);
    }
}

using IntegerLogTest = RuntimeTest;

// A rejection is logged as what it is: nothing stops, so nothing reads as a failed assertion.
TEST_F(IntegerLogTest, RejectedTextLogsTheRejection) {
    struct Row {
        const MCHAR* text;
        int radix;
        const char* logged;
    };
    const Row rows[] = {
        {u"1g", 16, "Integer::parseInt: not a hexadecimal number, answering 0\n"},
        {u"11", 3, "Integer::parseInt: radix 3 is not supported, answering 0\n"},
        {u"11", -8, "Integer::parseInt: radix -8 is not supported, answering 0\n"},
    };
    for (const Row& row : rows) {
        LogCapture capture;
        EXPECT_EQ(Integer::parseInt(String(row.text), row.radix), 0);
        std::string logged = capture.text();
        // This has to stop the test before the substr below: with a log shorter than the message,
        // the unsigned subtraction would wrap and substr would throw. Only the tail is compared,
        // so a prefix before the message is allowed.
        ASSERT_GE(logged.size(), std::strlen(row.logged)) << logged;
        EXPECT_EQ(logged.substr(logged.size() - std::strlen(row.logged)), row.logged);
        EXPECT_EQ(std::string::npos, logged.find("assertion failed")) << logged;
    }
}

TEST(IntegerTest, ParseIntRadix10) {
    struct Row {
        const MCHAR* text;
        int value;
    };
    // Decimal text skips leading blanks, takes one sign and stops at the first character that is
    // no digit, so "\t 12 34" gives 12. Values out of range stick to the nearest limit:
    // 99999999999 becomes INT32_MAX.
    const Row rows[] = {
        {u"42", 42}, {u"  -17", -17}, {u"+8", 8}, {u"4x", 4}, {u"x4", 0}, {u"", 0}, {u"\t 12 34", 12},
        {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"99999999999", INT32_MAX},
        {u"-99999999999", INT32_MIN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Integer::parseInt(String(row.text)), row.value);
    }
}

TEST(IntegerTest, OtherRadixesGiveZero) {
    // Valid binary text would be 5 here and the octal text below 15; both give 0 because only
    // radix 10 and 16 are parsed.
    EXPECT_EQ(Integer::parseInt(String(u"101"), 2), 0);
    EXPECT_EQ(Integer::parseInt(String(u"17"), 8), 0);
}

TEST(IntegerTest, FromBytes) {
    const uint8_t fffe[] = {0xFF, 0xFE};
    const uint8_t max[] = {0x7F, 0xFF, 0xFF, 0xFF};
    const uint8_t min8[] = {0x80};
    // The bytes are read with the highest first, and the top bit of the first byte is the sign. FF
    // FE is the 16-bit value 0xFFFE, which is -2; with length 1 only FF is read, giving -1.
    EXPECT_EQ(Integer::fromBytes(fffe, 2), -2);
    EXPECT_EQ(Integer::fromBytes(max, 4), INT32_MAX);
    EXPECT_EQ(Integer::fromBytes(min8, 1), -128);
    EXPECT_EQ(Integer::fromBytes(fffe, 1), -1);
    // Three bytes, 7F FF FF, have a clear top bit, so the result stays positive.
    EXPECT_EQ(Integer::fromBytes(max, 3), 0x7FFFFF);
    EXPECT_EQ(Integer::fromBytes(min8, 0), 0);
}

TEST(IntegerTest, EqualsHashAndTypes) {
    Integer a(5);
    Integer b(5);
    Integer c(6);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&c));
    String five(u"5");
    // The same digits in a String are not equal to the number: the type counts as well as the
    // value.
    EXPECT_FALSE(a.equals(&five));
    EXPECT_EQ(a.hashCode(), 5);
    EXPECT_TRUE(a.instanceof(OID_INTEGER));
    EXPECT_TRUE(a.instanceof(OID_OBJECT));
    EXPECT_FALSE(a.instanceof(OID_FLOAT));
    EXPECT_EQ(a.setValue(9).intValue(), 9);
    EXPECT_EQ(a.compareTo(10), -1);
}

TEST(LongTest, AppendAndParse) {
    String s;
    Long::appendTo(s, INT64_MIN, false);
    EXPECT_EQ(text(s), u"-9223372036854775808");
    // appendTo adds to the text, so each case needs an emptied String.
    s.clear();
    Long::appendTo(s, -1, true);
    EXPECT_EQ(text(s), u"ffffffffffffffff");
    s.clear();
    Long::appendTo(s, 0, false);
    EXPECT_EQ(text(s), u"0");
    EXPECT_EQ(Long::parseLong(String(u" -1234567890123")), -1234567890123LL);
    EXPECT_EQ(Long::parseLong(String(u"12abc")), 12);
    EXPECT_EQ(Long::parseLong(String(u"abc")), 0);
    // An overlong number sticks to the limit, as in decimal parseInt.
    EXPECT_EQ(Long::parseLong(String(u"99999999999999999999")), INT64_MAX);
}

TEST(DoubleTest, LongBitsOfKnownValues) {
    struct Row {
        double value;
        uint64_t bits;
    };
    // The layout is that of an IEEE double, but the exponent field is 54 higher. 1.0 has 0x3FF in
    // IEEE form and 0x3FF + 0x36 = 0x435 here, while pi keeps its fraction digits 921FB54442D18.
    // Copying the raw bits of a double would therefore give a wrong stream value.
    const Row rows[] = {
        {1.0, 0x4350000000000000ull},
        {-2.0, 0xC360000000000000ull},
        {0.5, 0x4340000000000000ull},
        {3.141592653589793, 0x436921FB54442D18ull},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(static_cast<uint64_t>(Double::doubleToLongBits(row.value)), row.bits) << row.value;
        EXPECT_EQ(Double::longBitsToDouble(static_cast<int64_t>(row.bits)), row.value);
    }
}

TEST(DoubleTest, LongBitsRoundTripAndZero) {
    EXPECT_EQ(Double::doubleToLongBits(0.0), 0);
    // Zero has its own pattern with no bits set, and negative zero shares it, so the sign is lost.
    EXPECT_EQ(Double::doubleToLongBits(-0.0), 0);
    double back = Double::longBitsToDouble(Double::doubleToLongBits(-0.0));
    EXPECT_EQ(back, 0.0);
    // -0.0 == 0.0 is true, so the comparison above cannot see the sign; signbit can.
    EXPECT_FALSE(std::signbit(back));
    // The extremes matter because of the shifted exponent. 2^-1073 is subnormal in IEEE form but
    // gets the exponent field 1077 - 1073 = 4 here, and 1e291 lies close to the largest value the
    // field can hold.
    const double values[] = {1e-300, -47.123456789, 8.5e12, 1e291, std::ldexp(1.0, -1073), 16.375};
    for (double v : values) {
        EXPECT_EQ(Double::longBitsToDouble(Double::doubleToLongBits(v)), v) << v;
    }
}

TEST(DoubleTest, LongBitsOfNonFiniteValuesStayWellFormed) {
    double inf = std::numeric_limits<double>::infinity();
    // Adding 54 to the exponent of an infinity would overflow into the sign bit, so the result is
    // held at the largest pattern for its sign. NaN gets the same pattern as +infinity, and the
    // two cannot be told apart afterwards.
    EXPECT_EQ(static_cast<uint64_t>(Double::doubleToLongBits(inf)), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(static_cast<uint64_t>(Double::doubleToLongBits(-inf)), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(static_cast<uint64_t>(Double::doubleToLongBits(std::nan(""))), 0x7FFFFFFFFFFFFFFFull);
}

TEST(DoubleTest, ToStringIsTheSixteenDigitGcvtForm) {
    struct Row {
        double value;
        const MCHAR* text;
    };
    // At most 16 significant digits are written, trailing zeros are dropped and the point stays,
    // as in "1.". Values below 0.1 switch to an exponent of at least three digits: 0.1 stays
    // plain, 0.099 becomes "9.9e-002". At the upper end 16 integer digits are still plain, while
    // 17 are rounded to 16 and get e+016.
    const Row rows[] = {
        {1.0, u"1."}, {0.5, u"0.5"}, {-2.0, u"-2."}, {0.0, u"0."}, {47.123456, u"47.123456"},
        {3.141592653589793, u"3.141592653589793"}, {0.1, u"0.1"}, {0.01, u"1.e-002"}, {0.099, u"9.9e-002"}, {0.001, u"1.e-003"},
        {1e20, u"1.e+020"}, {1234567890123456.0, u"1234567890123456."}, {12345678901234567.0, u"1.234567890123457e+016"},
        {-1.5e-7, u"-1.5e-007"}, {1e300, u"1.e+300"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text(Double::toString(row.value)), std::u16string(row.text)) << row.value;
    }
    EXPECT_EQ(text(Float::toString(0.25f)), u"0.25");
    // The float is widened to double first, so 16 digits reveal the rounding error of 0.1f.
    EXPECT_EQ(text(Float::toString(0.1f)), u"0.1000000014901161");
}

TEST(DoubleTest, ParseDouble) {
    struct Row {
        const MCHAR* text;
        double value;
    };
    // Parsing takes the longest decimal number after leading blanks and ignores the rest. An
    // exponent without digits is dropped, so "1e" is 1. "0x1A" stops after the 0, where the C
    // library's strtod would read hex and give 26.
    const Row rows[] = {
        {u"1.5", 1.5}, {u"  -2.25e2xyz", -225.0}, {u"abc", 0.0}, {u"", 0.0}, {u".5", 0.5}, {u"7.", 7.0},
        {u"1e", 1.0}, {u"+3", 3.0}, {u"12\u00b0", 12.0}, {u"47.123456", 47.123456}, {u"0x1A", 0.0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Double::parseDouble(String(row.text)), row.value);
    }
    EXPECT_EQ(Float::parseFloat(String(u"0.1")), 0.1f);
}

TEST(DoubleTest, FloatBitsAreThePlainPattern) {
    // Floats keep the standard IEEE exponent, without the shift that doubles get.
    EXPECT_EQ(Float::floatToIntBits(1.0f), 0x3F800000);
    EXPECT_EQ(Float::intBitsToFloat(0x40490FDB), 3.14159274f);
    // -123456 is 0xFFFE1DC0, a NaN pattern. A NaN never equals itself, so the round trip has to be
    // compared as bits.
    EXPECT_EQ(Float::floatToIntBits(Float::intBitsToFloat(-123456)), -123456);
}

TEST(DoubleTest, ClassifiersAndBoxes) {
    EXPECT_TRUE(Double::isNaN(std::nan("")));
    EXPECT_FALSE(Double::isNaN(1.0));
    EXPECT_TRUE(Double::isInfinite(std::numeric_limits<double>::infinity()));
    // isInfinite is true for NaN too; a caller that must tell them apart has to ask isNaN as well.
    EXPECT_TRUE(Double::isInfinite(std::nan("")));
    EXPECT_FALSE(Double::isInfinite(1e308));
    Float f1(1.5f);
    Float f2(1.5f);
    EXPECT_TRUE(f1.equals(&f1));
    // Float compares by identity, unlike Integer: two boxes holding 1.5 are not equal.
    EXPECT_FALSE(f1.equals(&f2));
    EXPECT_TRUE(f1.instanceof(OID_FLOAT));
    EXPECT_FALSE(f1.instanceof(OID_DOUBLE));
    EXPECT_EQ(text(f1.toString()), u"1.5");
    Double d(2.0);
    EXPECT_TRUE(d.instanceof(OID_DOUBLE));
    EXPECT_TRUE(d.instanceof(OID_OBJECT));
    EXPECT_EQ(text(d.toString()), u"2.");
}

}  // namespace
