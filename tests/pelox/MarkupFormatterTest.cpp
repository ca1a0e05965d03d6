// Tags of route and result texts: PLX and SIGN tags resolved, the length tag written in the user's units, every
// other bracket left as text, in both bracket styles.
#include <gtest/gtest.h>

#include "pelox/MarkupFormatter.h"
#include "support/ByteStrings.h"

namespace {

struct MarkupCase {
    const char* name;
    const char* text;
    int unitKind;
    bool angleBrackets;
    const char* formatted;
};

const MarkupCase markupCases[] = {
    {"length_in_kilometres_metric", "<PLX_LENGTH>1.5 km</PLX_LENGTH>", 0, true, "1.50km"},
    {"length_in_kilometres_imperial", "<PLX_LENGTH>1.5 km</PLX_LENGTH>", 1, true, "1640yd"},
    {"length_in_metres", "after <PLX_LENGTH>850 m</PLX_LENGTH> turn", 0, true, "after 850m turn"},
    {"length_fraction_cut_before_formatting", "<PLX_LENGTH>999.9 m</PLX_LENGTH>", 0, true, "999m"},
    {"length_unit_trimmed", "<PLX_LENGTH>2 km  </PLX_LENGTH>", 0, true, "2.00km"},
    {"length_without_blank_unchanged", "<PLX_LENGTH>12.5km</PLX_LENGTH>", 0, true, "12.5km"},
    {"length_with_leading_blank_unchanged", "<PLX_LENGTH> 3 km</PLX_LENGTH>", 0, true, " 3 km"},
    {"length_other_unit_unchanged", "<PLX_LENGTH>3 mi</PLX_LENGTH>", 0, true, "3 mi"},
    {"length_huge_number_saturates", "<PLX_LENGTH>1e300 km</PLX_LENGTH>", 0, true, "2150000km"},
    {"sign_tag_dropped", "take <SIGN>A7</SIGN> north", 0, true, "take A7 north"},
    {"plx_tag_dropped", "<PLX_STREET>Main Street</PLX_STREET>", 0, true, "Main Street"},
    {"closing_tag_may_differ", "<PLX_A>x</SIGN_B>", 0, true, "x"},
    {"two_tags", "<SIGN>A7</SIGN> and <SIGN>B3</SIGN>", 0, true, "A7 and B3"},
    {"less_than_is_text", "a<b", 0, true, "a<b"},
    {"other_tag_unchanged", "<B>x</B>", 0, true, "<B>x</B>"},
    {"closing_tag_not_plx_unchanged", "<PLX>x</B>", 0, true, "<PLX>x</B>"},
    {"opening_tag_without_end", "x <PLX", 0, true, "x <PLX"},
    {"unclosed_tag_stays", "[PLX]x", 0, false, "[PLX]x"},
    {"square_brackets", "[SIGN]A7[/SIGN] then [PLX_LENGTH]2 km[/PLX_LENGTH]", 0, false, "A7 then 2.00km"},
    {"angle_tags_are_text_in_square_mode", "<SIGN>A7</SIGN>", 0, false, "<SIGN>A7</SIGN>"},
    {"square_tags_are_text_in_angle_mode", "[SIGN]A7[/SIGN]", 0, true, "[SIGN]A7[/SIGN]"},
    {"empty_text", "", 0, true, ""},
    // The search ends with its position at the end of the text: the text not yet copied still belongs to it.
    {"final_bracket_kept", "ab<", 0, true, "ab<"},
    {"text_after_an_unclosed_tag_kept", "[PLX]x[", 0, false, "[PLX]x["},
    // A closing tag inside the opening one leaves an empty content instead of a reversed range.
    {"closing_tag_inside_opening_tag", "<PLX</PLX>>", 0, true, ">"},
};

class Markup : public testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, FormatsTheText) {
    const MarkupCase& c = GetParam();
    String out;
    MarkupFormatter::format(String(c.text), out, c.unitKind, c.angleBrackets);
    EXPECT_EQ(narrow(out), c.formatted);
}

INSTANTIATE_TEST_SUITE_P(Table, Markup, testing::ValuesIn(markupCases),
                         [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

TEST(MarkupFormatter, AppendsToWhatIsThere) {
    String out(u"Route: ");
    MarkupFormatter::format(String(u"<SIGN>A7</SIGN>"), out, 0, true);
    EXPECT_EQ(narrow(out), "Route: A7");
}

}  // namespace
