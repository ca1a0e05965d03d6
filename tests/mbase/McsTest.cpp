// Zero-terminated MCHAR texts, widening and narrowing, and numbers to digits.
#include "mbase/Mcs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>


namespace {

// Each helper writes into a small stack buffer or a new[] array, and the result is compared as a
// std::string or std::u16string that reads up to the zero terminator. A null text has length 0.
TEST(McsTest, LengthCopyAndDuplicate) {
    EXPECT_EQ(mcslen(u"abc"), 3);
    EXPECT_EQ(mcslen(nullptr), 0);
    MCHAR dest[8];
    EXPECT_EQ(mcscpy(dest, u"xyz"), 3);
    EXPECT_EQ(std::u16string(dest), u"xyz");
    MCHAR* copy = nullptr;
    // mcsdup stores a new[] array in the pointer passed to it, so the caller must release it with
    // delete[].
    EXPECT_EQ(mcsdup(copy, u"dup"), 3);
    EXPECT_EQ(std::u16string(copy), u"dup");
    delete[] copy;
}

TEST(McsTest, CompareIsUnsignedAndPrefixesSortFirst) {
    EXPECT_EQ(mcscmp(u"abc", u"abcd"), -1);
    EXPECT_EQ(mcscmp(u"abcd", u"abc"), 1);
    EXPECT_EQ(mcscmp(u"abc", u"abc"), 0);
    EXPECT_EQ(mcscmp(u"\uffff", u"a"), 1);
    EXPECT_EQ(mcscmp(u"", u""), 0);
}

TEST(McsTest, WideningAndNarrowing) {
    MCHAR wide[8];
    EXPECT_EQ(strToMcs(wide, "a\xe9z"), 3);
    EXPECT_EQ(std::u16string(wide), u"a\u00e9z");
    char narrow[8];
    // Four characters give 5: the narrowing functions count the terminator, while strToMcs above
    // does not. Characters above 0xFF become '?'.
    EXPECT_EQ(mcsToLatin1(narrow, u"x\u0101\u00ff\u0080"), 5);
    EXPECT_EQ(std::string(narrow), "x?\xff\x80");
    char* heap = nullptr;
    EXPECT_EQ(mcsToLatin1New(heap, u"\u20ac1"), 3);
    EXPECT_EQ(std::string(heap), "?1");
    delete[] heap;
    EXPECT_EQ(mcsToLatin1String(u"a\u00ff\u0100b"), "a\xff?b");
    EXPECT_EQ(mcsToLatin1String(nullptr), "");
    MCHAR* widened = nullptr;
    EXPECT_EQ(strToMcsNew(widened, "hi"), 2);
    EXPECT_EQ(std::u16string(widened), u"hi");
    delete[] widened;
    char* dup = nullptr;
    EXPECT_EQ(strDup(dup, "bytes"), 5);
    EXPECT_EQ(std::string(dup), "bytes");
    char copy[8];
    EXPECT_EQ(strCopy(copy, dup), 5);
    delete[] dup;
}

TEST(McsTest, NumbersToDigits) {
    char buf[NUMBER_DIGITS_SIZE];
    MCHAR wbuf[NUMBER_DIGITS_SIZE];
    EXPECT_EQ(i64ToDigits(0, buf, sizeof buf, 10), 1);
    EXPECT_EQ(std::string(buf), "0");
    i64ToDigits(-42, buf, sizeof buf, 10);
    EXPECT_EQ(std::string(buf), "-42");
    // Only decimal carries a sign.
    i64ToDigits(-1, buf, sizeof buf, 16);
    EXPECT_EQ(std::string(buf), "ffffffffffffffff");
    // The longest result: 64 binary digits, so the buffer needs 65 cells with the terminator.
    EXPECT_EQ(u64ToDigits(UINT64_MAX, buf, sizeof buf, 2), 64);
    // The size counts elements, not bytes; sizeof wbuf would overstate the room.
    u64ToDigits(35, wbuf, NUMBER_DIGITS_SIZE, 36);
    EXPECT_EQ(std::u16string(wbuf), u"z");
    i64ToDigits(INT64_MIN, wbuf, NUMBER_DIGITS_SIZE, 10);
    EXPECT_EQ(std::u16string(wbuf), u"-9223372036854775808");
}

TEST(McsDeathTest, DigitsNeverOverrunTheBuffer) {
    char small[3];
    // "-100" takes four characters and a terminator, but small has three cells.
    EXPECT_DEATH(i64ToDigits(-100, small, sizeof small, 10), "assertion failed");
    // The digit 5 would fit; radix 37 fails because digits and letters give only 36 symbols.
    EXPECT_DEATH(u64ToDigits(5, small, sizeof small, 37), "assertion failed");
}

}  // namespace
