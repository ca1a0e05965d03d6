// Tokenizing with default and custom delimiters, numbers and the end of the tokens.
#include "mbase/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> tokens(const MCHAR* text, const MCHAR* delimiters) {
    StringTokenizer t{String(text), delimiters};
    std::vector<std::u16string> out;
    while (t.hasMoreTokens()) {
        String& token = t.nextToken();
        out.emplace_back(token.c_str(), token.length());
    }
    return out;
}

TEST(StringTokenizerTest, DefaultDelimiters) {
    std::vector<std::u16string> expected{u"a", u"bb", u"c"};
    // Null selects the default delimiters, which include blank, tab, carriage return and line
    // feed.
    EXPECT_EQ(tokens(u"  a\tbb \r\n c  ", nullptr), expected);
}

TEST(StringTokenizerTest, RunsOfDelimitersAreOneSeparator) {
    std::vector<std::u16string> expected{u"1", u"2", u"3"};
    // Unlike splitText, the tokenizer yields no empty tokens: doubled delimiters count once, and
    // those at either end add nothing.
    EXPECT_EQ(tokens(u"1,,2;3,", u",;"), expected);
    EXPECT_TRUE(tokens(u"", u",;").empty());
    EXPECT_TRUE(tokens(u",;,", u",;").empty());
}

TEST(StringTokenizerTest, NumbersAreTrimmedFirst) {
    // Only the comma separates here, so the blanks stay in the tokens until the number is read.
    // "4x" gives 4, as reading stops at the first character that does not fit.
    StringTokenizer t(String(u" 42,7,4x, 2.5e1 "), u",");
    EXPECT_EQ(t.nextInt(), 42);
    EXPECT_EQ(t.nextInt(), 7);
    EXPECT_EQ(t.nextInt(), 4);
    EXPECT_EQ(t.nextDouble(), 25.0);
    EXPECT_FALSE(t.hasMoreTokens());
    // Past the end the answers are 0, 0.0 and an empty text, so only hasMoreTokens tells them from
    // real values.
    EXPECT_EQ(t.nextInt(), 0);
    EXPECT_EQ(t.nextDouble(), 0.0);
    EXPECT_EQ(t.nextToken().length(), 0);
}

TEST(StringTokenizerTest, NewTokensAndTrim) {
    StringTokenizer t(String(u" a b ,c"), u",");
    // Trimming spares the inner blank. The caller owns the new string, and null marks the end.
    String* first = t.nextNewToken(true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->equals(u"a b"));
    delete first;
    String& second = t.nextToken(false);
    EXPECT_TRUE(second.equals(u"c"));
    EXPECT_EQ(t.nextNewToken(true), nullptr);
}

TEST(StringTokenizerTest, TheTextIsCopied) {
    String text(u"x y");
    StringTokenizer t(text);
    text.assign(u"changed");
    EXPECT_TRUE(t.nextToken().equals(u"x"));
    EXPECT_TRUE(t.nextToken().equals(u"y"));
}

}  // namespace
