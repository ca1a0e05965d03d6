// Splitting a text into the fields between its separators.
#include "mbase/SplitText.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Copies each part with its length, so an empty field still becomes an entry of its own.
std::vector<std::u16string> fields(const MCHAR* text)
{
    std::vector<std::u16string> out;
    for (const String& part : splitText(String(text), u'|'))
        out.emplace_back(part.c_str(), part.length());
    return out;
}

TEST(SplitTextTest, EveryFieldIsKeptEmptyOnesToo)
{
    struct Case {
        const MCHAR* text;
        std::vector<std::u16string> expected;
    };
    // The number of fields is the number of separators plus one: "||" gives three empty fields and
    // "" gives one. Blanks around a field belong to it, so " a | b " keeps them.
    const Case cases[] = {
        {u"", {u""}},
        {u"one", {u"one"}},
        {u"a|bb|c", {u"a", u"bb", u"c"}},
        {u"a||c", {u"a", u"", u"c"}},
        {u"|a|", {u"", u"a", u""}},
        {u"||", {u"", u"", u""}},
        {u" a | b ", {u" a ", u" b "}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].expected, fields(cases[i].text)) << "case " << i;
}

} // namespace
