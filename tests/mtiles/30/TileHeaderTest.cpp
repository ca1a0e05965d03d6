// Tile header values: numeric fields before the first text, the two texts, and values that do not fit an int.
#include <gtest/gtest.h>

#include "mbase/String.h"
#include "mtiles/30/TileHeader.h"
#include "platform/text/Utf8.h"

namespace {

// Gives a missing text its own marker, so the table can tell "p<>", an empty text, from no text at
// all.
std::string utf8(const String* s) {
    return s ? plat::toUtf8(s->c_str()) : std::string("(none)");
}

} // namespace

// Row by row, a field is its letter followed by an optional minus and digits, in any order, and
// reading stops at the first text. So "x1c<a>y5" leaves y at 0, and in "x1x2y3" the first x wins.
TEST(TileHeaderTest, ReadsFieldsAndTexts) {
    struct Row {
        const char* name;
        const char16_t* value;
        int x, y, z, i, o, l, d;
        const char* p;
        const char* c;
    } rows[] = {
        {"worked example", u"x12y7z5i1o0l1830p<>c<Sample Maps>", 12, 7, 5, 1, 0, 1830, 0, "", "Sample Maps"},
        {"not ready", u"x3y1z2i2d3000", 3, 1, 2, 2, 0, 0, 3000, "(none)", "(none)"},
        {"missing fields read 0", u"z9", 0, 0, 9, 0, 0, 0, 0, "(none)", "(none)"},
        {"a minus makes it negative", u"x-4y7z2i0", -4, 7, 2, 0, 0, 0, 0, "(none)", "(none)"},
        {"letters in the texts are not fields", u"i0p<x99y98>c<lz 77>", 0, 0, 0, 0, 0, 0, 0, "x99y98", "lz 77"},
        {"text without its end has none", u"x1y1z1i1o0l5c<open", 1, 1, 1, 1, 0, 5, 0, "(none)", "(none)"},
        {"a field after a text is not read", u"x1c<a>y5", 1, 0, 0, 0, 0, 0, 0, "(none)", "a"},
        {"first occurrence counts", u"x1x2y3", 1, 3, 0, 0, 0, 0, 0, "(none)", "(none)"},
        {"largest int", u"l2147483647o-2147483648", 0, 0, 0, 0, -2147483648, 2147483647, 0, "(none)", "(none)"},
    };
    for (const Row& row : rows) {
        // A new header for each row, so a field expected to be 0 cannot carry a value from the row
        // before.
        TileHeader h;
        ASSERT_TRUE(h.parse(String(row.value))) << row.name;
        EXPECT_EQ(h.x, row.x) << row.name;
        EXPECT_EQ(h.y, row.y) << row.name;
        EXPECT_EQ(h.z, row.z) << row.name;
        EXPECT_EQ(h.i, row.i) << row.name;
        EXPECT_EQ(h.o, row.o) << row.name;
        EXPECT_EQ(h.l, row.l) << row.name;
        EXPECT_EQ(h.d, row.d) << row.name;
        // The take calls hand the strings over to the caller, hence the deletes below; deleting
        // the null of a missing text does nothing.
        String* p = h.takePText();
        String* c = h.takeCredit();
        EXPECT_EQ(utf8(p), row.p) << row.name;
        EXPECT_EQ(utf8(c), row.c) << row.name;
        delete p;
        delete c;
    }
}

// The first and last values miss the int range by exactly one, above and below. The twenty-digit
// one does not fit 64 bits either, so summing in a wider type is not enough without a check on the
// way. The valid fields around a bad one do not save the header.
TEST(TileHeaderTest, RefusesNumbersThatDoNotFitAnInt) {
    const char16_t* values[] = {u"x1y1z1i1o0l2147483648", u"x99999999999999999999y1", u"d-2147483649"};
    for (const char16_t* v : values) {
        TileHeader h;
        EXPECT_FALSE(h.parse(String(v))) << plat::toUtf8(v);
    }
}
