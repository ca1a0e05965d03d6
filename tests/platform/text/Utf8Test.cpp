// UTF-16 <-> UTF-8 conversion, including surrogate pairs and malformed input.
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Test, RoundTripOfEveryLength) {
    const std::u16string text = u"a\u00e9\u20ac\U0001F600z";
    const std::string utf8 = plat::toUtf8(text.c_str());
    EXPECT_EQ(utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
    EXPECT_EQ(plat::fromUtf8(utf8.c_str()), text);
}

TEST(Utf8Test, NullAndEmpty) {
    EXPECT_EQ(plat::toUtf8(nullptr), "");
    EXPECT_EQ(plat::fromUtf8(nullptr), u"");
    EXPECT_EQ(plat::toUtf8(u"", 0), "");
    // Lengths are taken as given: an inner zero is kept.
    EXPECT_EQ(plat::fromUtf8("a\0b", 3), std::u16string(u"a\0b", 3));
}

TEST(Utf8Test, UnpairedSurrogatesBecomeReplacements) {
    const MCHAR lone[] = {u'x', 0xD800, u'y', 0xDC00, 0};
    EXPECT_EQ(plat::toUtf8(lone), "x\xef\xbf\xbdy\xef\xbf\xbd");
    // A high surrogate at the very end has no partner to read.
    const MCHAR tail[] = {u'x', 0xD83D};
    EXPECT_EQ(plat::toUtf8(tail, 2), "x\xef\xbf\xbd");
}

TEST(Utf8Test, MalformedBytesBecomeReplacements) {
    struct Row {
        std::string bytes;
        std::u16string text;
    };
    const Row rows[] = {
        {"\xff", u"\ufffd"},
        {"a\x80" "b", u"a\ufffdb"},
        {"\xc0\xaf", u"\ufffd\ufffd"},              // overlong slash
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},    // encoded surrogate
        {"\xe2\x82", u"\ufffd"},                    // cut short at the end
        {"\xe2\x82x", u"\ufffdx"},                  // cut short before an ASCII byte
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(plat::fromUtf8(row.bytes.data(), row.bytes.size()), row.text);
    }
}

}  // namespace
