// String: exact growth, hash values, searching, editing, borrowing and the range assertions.
#include "mbase/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mbase/Integer.h"

namespace {

// Copies by length and not up to the first 0, so a wrong length shows in the comparison even where
// the characters before the terminator are right.
std::u16string text(const String& s) {
    return std::u16string(s.c_str(), s.length());
}

// Eleven characters fit inside the object itself, so the buffer address stays the same up to
// there. The twelfth moves the text elsewhere, and from then on the capacity follows the length
// one by one: 11, 12, 13.
TEST(StringTest, ElevenCharactersStayInlineThenGrowExactly) {
    String s;
    EXPECT_EQ(s.capacity(), 11);
    const MCHAR* inlineBuffer = s.c_str();
    s.append(u"abcdefghijk");
    EXPECT_EQ(s.length(), 11);
    EXPECT_EQ(s.capacity(), 11);
    EXPECT_EQ(s.c_str(), inlineBuffer);

    s.append(MCHAR('l'));
    EXPECT_EQ(s.capacity(), 12);
    EXPECT_NE(s.c_str(), inlineBuffer);
    const MCHAR* twelve = s.c_str();

    s.append(MCHAR('m'));
    EXPECT_EQ(s.capacity(), 13);
    EXPECT_NE(s.c_str(), twelve);
    EXPECT_EQ(text(s), u"abcdefghijklm");
    // The terminator lies at the index equal to the length and is not counted by the capacity: 13
    // characters need 14 places.
    EXPECT_EQ(s.c_str()[13], 0);
}

TEST(StringTest, EnsureCapacityGrowsToExactlyTheAskedSizeAndNeverShrinks) {
    String s("abc");
    s.ensureCapacity(30);
    EXPECT_EQ(s.capacity(), 30);
    // A request below the capacity reached changes nothing, and clear drops the text but not its
    // room.
    s.ensureCapacity(20);
    EXPECT_EQ(s.capacity(), 30);
    EXPECT_EQ(text(s), u"abc");
    s.clear();
    EXPECT_EQ(s.capacity(), 30);
    EXPECT_EQ(s.length(), 0);
}

// Appends one at a time keep the capacity at exactly the length asked, whatever room the buffer keeps, and
// every shortening keeps the capacity reached.
TEST(StringTest, CapacityFollowsTheLengthThroughManyAppends) {
    String s;
    std::u16string expected;
    for (int i = 0; i < 1000; ++i) {
        const MCHAR c = static_cast<MCHAR>(u'a' + i % 26);
        s.append(c);
        expected.push_back(c);
        // The capacity stays at the inline 11 until i is 10; at i = 11 the text has 12 characters
        // and the capacity is 12.
        ASSERT_EQ(s.capacity(), std::max(11, i + 1)) << i;
        ASSERT_EQ(s.c_str()[i + 1], 0) << i;
    }
    EXPECT_EQ(text(s), expected);
    const struct {
        const char* name;
        void (*shorten)(String&);
    } rows[] = {
        {"crop", [](String& t) { t.crop(10, 20); }},
        {"trim", [](String& t) { t.trim(); }},
        {"setLength", [](String& t) { t.setLength(3); }},
        {"assign own text", [](String& t) { t.assign(t.c_str() + 990); }},
        {"clear", [](String& t) { t.clear(); }},
    };
    // Each row starts from a fresh copy of the 1000 characters, and the two appends bring it to
    // 1002. The blank at the end gives trim something to remove. The row that assigns its own text
    // keeps the last 12 characters, more than fit inline, and reads them from the buffer it writes
    // to.
    for (const auto& row : rows) {
        String t(s);
        t.append(MCHAR('!'));
        t.append(MCHAR(' '));
        row.shorten(t);
        EXPECT_EQ(t.capacity(), 1002) << row.name;
    }
    // An append of several characters grows just as exactly: 1000 + 10 = 1010.
    s.append(u"0123456789");
    EXPECT_EQ(s.capacity(), 1010);
}

// A growth of the capacity into room the buffer already holds still gives 0 characters, not older text.
TEST(StringTest, GrowthIntoKeptRoomGivesZeros) {
    String s;
    for (int i = 0; i < 40; ++i) s.append(MCHAR('x'));
    s.crop(0, 5);
    EXPECT_EQ(s.capacity(), 40);
    // 45 lies above the capacity of 40, so this is a growth, although places 5 to 39 held 'x'
    // before the crop. A setLength within the capacity keeps what the buffer holds, which
    // SetLengthLetsTheCallerFill relies on.
    s.setLength(45);
    const MCHAR* chars = s.c_str();
    for (int i = 5; i < 45; ++i) EXPECT_EQ(chars[i], 0) << i;
    EXPECT_EQ(s.capacity(), 45);
}

TEST(StringTest, HashCodeValues) {
    struct Row {
        const char* text;
        int hash;
    };
    // Fixed numbers pin the rule itself: a changed hash would still agree with itself but fail
    // here. For "ab" the value is 97 * 32 + 98 = 3202.
    const Row rows[] = {{"", 0}, {"ab", 3202}, {"mapregion", 107086}, {"defaultmapregion", 3355214}};
    for (const Row& row : rows) {
        EXPECT_EQ(String(row.text).hashCode(), row.hash) << row.text;
    }
}

TEST(StringTest, HashCodeOfLongTextsWhereTheSignCarriesOver) {
    // Values worked out independently from the shift-and-add rule for texts whose sums overflow 32 bits.
    EXPECT_EQ(String("zzzzzzzz").hashCode(), 3994);
    EXPECT_EQ(String("\\Program Files\\Ostrel\\maps").hashCode(), 3539);
    EXPECT_EQ(String("abcdefghijklmnop").hashCode(), 3425872);
}

TEST(StringTest, ConstructionForms) {
    EXPECT_EQ(text(String(MCHAR('x'))), u"x");
    // Each byte of an 8-bit text becomes the character of the same number, so 0xE9 must give
    // U+00E9 even where char is signed and the byte is negative.
    EXPECT_EQ(text(String("\xe9t\xe9")), u"\u00e9t\u00e9");
    // A null text makes an empty string. The cast chooses the constructor, because a bare nullptr
    // would fit both pointer types.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).length(), 0);
    EXPECT_EQ(String(static_cast<const MCHAR*>(nullptr)).length(), 0);
    String original(u"a longer text than eleven");
    String copy(original);
    EXPECT_EQ(text(copy), text(original));
    EXPECT_EQ(copy.capacity(), original.length());
}

TEST(StringTest, TrimRemovesOnlyBlanksAndTabs) {
    String s(u" \tx ");
    s.trim();
    EXPECT_EQ(text(s), u"x");
    // Line feeds are not trimmed, unlike blanks and tabs.
    String lf(u"\nx\n");
    lf.trim();
    EXPECT_EQ(text(lf), u"\nx\n");
    String blanks(u" \t \t");
    blanks.trim();
    EXPECT_EQ(blanks.length(), 0);
}

TEST(StringTest, IndexOfAndLastIndexOf) {
    String s(u"abcabc");
    // A negative start counts as 0. A start at the length, here 6, finds nothing.
    EXPECT_EQ(s.indexOf(MCHAR('b'), -5), 1);
    EXPECT_EQ(s.indexOf(MCHAR('b'), 2), 4);
    EXPECT_EQ(s.indexOf(MCHAR('b'), 6), -1);
    EXPECT_EQ(s.indexOf(String(u"ca"), 0), 2);
    EXPECT_EQ(s.indexOf(String(u"bc"), 3), 4);
    EXPECT_EQ(s.indexOf(String(u"bc"), 5), -1);
    // An empty text is found at the start position itself.
    EXPECT_EQ(s.indexOf(String(), 3), 3);
    EXPECT_EQ(s.indexOf(String(u"abcabcx"), 0), -1);
    // The start of lastIndexOf is where the backward search begins. -1 stands for the end of the
    // text and a start past the end is cut back to it, but -2 finds nothing. From 2 the search
    // passes 'c' and 'b' and meets the 'a' at 0.
    EXPECT_EQ(s.lastIndexOf(MCHAR('a'), -1), 3);
    EXPECT_EQ(s.lastIndexOf(MCHAR('a'), 2), 0);
    EXPECT_EQ(s.lastIndexOf(MCHAR('a'), 100), 3);
    EXPECT_EQ(s.lastIndexOf(MCHAR('a'), -2), -1);
    EXPECT_EQ(String().lastIndexOf(MCHAR('a')), -1);
}

TEST(StringTest, StartsAndEndsWithNeverReadOutsideTheText) {
    String s(u"route");
    EXPECT_TRUE(s.startsWith(u"ro"));
    EXPECT_TRUE(s.startsWith(u"ute", 2));
    EXPECT_FALSE(s.startsWith(u"utes", 2));
    // An empty prefix still matches at the end of the text, position 5, but not one place further.
    EXPECT_TRUE(s.startsWith(u"", 5));
    EXPECT_FALSE(s.startsWith(u"", 6));
    EXPECT_FALSE(s.startsWith(u"r", -1));
    EXPECT_TRUE(s.startsWith(MCHAR('t'), 3));
    // The single-character form may look at the terminator: position 5 holds 0 and matches, while
    // 6 is outside and answers false.
    EXPECT_TRUE(s.startsWith(MCHAR(0), 5));
    EXPECT_FALSE(s.startsWith(MCHAR('e'), 6));
    EXPECT_TRUE(s.endsWith(u"ute"));
    EXPECT_FALSE(s.endsWith(u"a route"));
    EXPECT_TRUE(s.endsWith(MCHAR('e')));
    EXPECT_FALSE(String().endsWith(MCHAR('e')));
    // Reading outside the text answers 0 and raises no assertion, so the caller cannot tell it
    // from a 0 character.
    EXPECT_EQ(s.charAt(-1), 0);
    EXPECT_EQ(s.charAt(5), 0);
    EXPECT_EQ(s.charAt(0), MCHAR('r'));
}

TEST(StringTest, SubstringAndCrop) {
    String s(u"abcdef");
    // An end of -1 means the rest of the text. Otherwise the end is exclusive: from 1 to 3 takes
    // the characters at 1 and 2.
    EXPECT_EQ(text(s.substring(2, -1)), u"cdef");
    EXPECT_EQ(text(s.substring(1, 3)), u"bc");
    EXPECT_EQ(text(s.substring(6)), u"");
    String dest(u"something else that is long");
    // This form writes into the string passed in and returns that same object, replacing its older
    // and longer text.
    EXPECT_EQ(&s.substring(dest, 0, 2), &dest);
    EXPECT_EQ(text(dest), u"ab");
    // The new string belongs to the caller, who must delete it.
    String* heap = s.newSubstring(3);
    EXPECT_EQ(text(*heap), u"def");
    delete heap;
    String c(u"xabc");
    c.crop(1, -1);
    EXPECT_EQ(text(c), u"abc");
    // A string may take its own substring.
    s.substring(s, 2, 4);
    EXPECT_EQ(text(s), u"cd");
}

// Three kinds of bad range are covered: a start behind the end, an end past the length and a
// negative start. Only as an end does -1 have a meaning. Each statement dies in a child process,
// so s stays usable for the next.
TEST(StringTest, InvalidRangesFailTheAssertion) {
    String s(u"abcdef");
    EXPECT_DEATH({ s.substring(4, 2); }, "assertion failed: 0");
    EXPECT_DEATH({ s.crop(0, 7); }, "assertion failed: 0");
    EXPECT_DEATH({ delete s.newSubstring(-1, 2); }, "assertion failed: 0");
}

TEST(StringTest, EqualsIgnoreCaseAndRegionMatches) {
    String route(u"Route");
    EXPECT_TRUE(route.equalsIgnoreCase(u"rOUTE"));
    String routes(u"Routes");
    EXPECT_FALSE(route.equalsIgnoreCase(&routes));
    EXPECT_FALSE(route.equalsIgnoreCase(static_cast<const String*>(nullptr)));
    // Case is ignored beyond ASCII too: the capital and the small a with dots count as equal.
    EXPECT_TRUE(String(u"\u00c4rger").equalsIgnoreCase(u"\u00e4RGER"));
    // The arguments are the ignore-case flag, the start in this text, the other text, the start in
    // it and the length. Here "out" at 1 is compared with "OUT" at 1.
    EXPECT_TRUE(route.regionMatches(true, 1, u"xOUT", 1, 3));
    EXPECT_FALSE(route.regionMatches(false, 1, u"xOUT", 1, 3));
    // The other text's region runs past its end.
    EXPECT_FALSE(route.regionMatches(false, 0, u"Ro", 0, 3));
    // From 2 a region of 4 would end at 6, past the five characters of the other text. Regions
    // outside either text answer false without an assertion.
    EXPECT_FALSE(route.regionMatches(false, 0, u"Route", 2, 4));
    EXPECT_FALSE(route.regionMatches(false, -1, u"Route", 0, 1));
    // A region of length 0 matches even when it starts at the very end of both texts.
    EXPECT_TRUE(route.regionMatches(false, 5, u"x", 1, 0));
    String other(u"oute");
    EXPECT_TRUE(route.regionMatches(1, &other, 0, 4));
    EXPECT_FALSE(route.regionMatches(1, nullptr, 0, 4));
}

TEST(StringTest, EqualsNeedsAStringNotJustTheSameText) {
    String s(u"5");
    Integer five(5);
    EXPECT_EQ(text(five.toString()), u"5");
    // Comparing with an object needs that object to be a String; an Integer that prints the same
    // text is not equal.
    EXPECT_FALSE(s.equals(&five));
    String same(u"5");
    EXPECT_TRUE(s.equals(&same));
    EXPECT_TRUE(s.equals(u"5"));
    EXPECT_FALSE(s.equals(u"55"));
    EXPECT_FALSE(s.equals(static_cast<const MCHAR*>(nullptr)));
    EXPECT_TRUE(s.instanceof(OID_STRING));
    EXPECT_TRUE(s.instanceof(OID_OBJECT));
    EXPECT_FALSE(s.instanceof(OID_HASHTABLE));
}

// A subclass may answer text comparisons its own way; callers holding a String reach it.
class UpperKey : public String {
public:
    using String::String;
    using String::equals;
    // Upper-cases the text asked for and then compares, so the key "ROUTE" equals "route". The
    // base call must be qualified, or it would come back here without end. Overriding one equals
    // hides the others, which the using-declaration brings back.
    bool equals(const MCHAR* s) const override {
        String upper(s);
        upper.toUpperCase();
        return String::equals(upper.c_str());
    }
};

TEST(StringTest, EqualsOfATextIsAVirtualOperation) {
    UpperKey key(u"ROUTE");
    // The call goes through a String reference, so "route" matches only if equals is dispatched to
    // UpperKey; the comparison of String itself would tell the cases apart.
    const String& s = key;
    EXPECT_TRUE(s.equals(u"route"));
    EXPECT_FALSE(s.equals(u"routes"));
}

TEST(StringTest, AppendForms) {
    String s;
    String other(u"<o>");
    // Null pointers of each text type append nothing and leave the chain usable.
    s.append(&other).append(static_cast<const String*>(nullptr)).append(other);
    s.append("b\xff").append(static_cast<const char*>(nullptr)).append(u"w").append(static_cast<const MCHAR*>(nullptr));
    // Numbers are appended as their decimal text, and an Object pointer adds the text of the
    // object behind it.
    s.append(-12).append(MCHAR('c')).append(1.5).append(static_cast<const Object*>(&other));
    EXPECT_EQ(text(s), u"<o><o>b\u00ffw-12c1.5<o>");
    s += u"!";
    s += "?";
    s += MCHAR('.');
    s += other;
    EXPECT_EQ(text(s), u"<o><o>b\u00ffw-12c1.5<o>!?.<o>");
}

TEST(StringTest, AppendingItselfIsSafe) {
    String s(u"0123456789");
    s.append(s);
    EXPECT_EQ(text(s), u"01234567890123456789");
    // The source lies in the string's own buffer, which the growth may replace, so it must be read
    // before the old buffer goes. From 15 of 20 characters this adds "56789".
    s.append(s.c_str() + 15);
    EXPECT_EQ(text(s), u"0123456789012345678956789");
    // Prepending also shifts the text up by five, so the source at 20 must be taken before the
    // characters move.
    s.prepend(s.c_str() + 20);
    EXPECT_EQ(text(s), u"567890123456789012345678956789");
}

TEST(StringTest, AssignForms) {
    String s(u"a text of more than eleven");
    int cap = s.capacity();
    s = "xy";
    EXPECT_EQ(text(s), u"xy");
    // A shorter text reuses the buffer and keeps its capacity.
    EXPECT_EQ(s.capacity(), cap);
    s = u"uv";
    EXPECT_EQ(text(s), u"uv");
    s.assign(static_cast<const MCHAR*>(nullptr));
    EXPECT_EQ(s.length(), 0);
    s = String(u"moved in");
    EXPECT_EQ(text(s), u"moved in");
    const String& self = s;
    s = self;
    EXPECT_EQ(text(s), u"moved in");
    s.assign(s.c_str());
    EXPECT_EQ(text(s), u"moved in");
    // Source and target overlap here: "in" at 6 moves down to 0 within the same buffer.
    s.assign(s.c_str() + 6);
    EXPECT_EQ(text(s), u"in");
    s.assign(MCHAR('z'));
    EXPECT_EQ(text(s), u"z");
}

TEST(StringTest, InPlaceEdits) {
    String s(u"Stra\u00dfe Gr\u00dcN");
    s.toUpperCase();
    // The sharp s has no single upper-case character and stays.
    EXPECT_EQ(text(s), u"STRA\u00dfE GR\u00dcN");
    s.toLowerCase();
    EXPECT_EQ(text(s), u"stra\u00dfe gr\u00fcn");
    s.replaceChar(MCHAR(' '), MCHAR('_'));
    EXPECT_EQ(text(s), u"stra\u00dfe_gr\u00fcn");
    // replace returns a changed copy and leaves s alone, while replaceChar edits s in place.
    EXPECT_EQ(text(s.replace(MCHAR('_'), MCHAR('-'))), u"stra\u00dfe-gr\u00fcn");
    EXPECT_EQ(text(s), u"stra\u00dfe_gr\u00fcn");
    s.setCharAt(0, MCHAR('S'));
    // An index outside the text is ignored, unlike a bad range for substring or crop.
    s.setCharAt(100, MCHAR('!'));
    EXPECT_EQ(text(s), u"Stra\u00dfe_gr\u00fcn");
}

TEST(StringTest, SetLengthLetsTheCallerFill) {
    String s(u"ab");
    // The room must be reserved before writing through getBuffer. The characters written behind
    // the length become part of the text only when setLength takes them in, and it must not clear
    // them.
    s.ensureCapacity(20);
    MCHAR* chars = s.getBuffer();
    for (int i = 2; i < 20; ++i) chars[i] = MCHAR('0' + i % 10);
    s.setLength(20);
    EXPECT_EQ(text(s), u"ab234567890123456789");
    s.setLength(1);
    EXPECT_EQ(text(s), u"a");
    EXPECT_EQ(s.capacity(), 20);
}

TEST(StringTest, ConcatenationOperators) {
    String s(u"ab");
    String other(u"cd");
    EXPECT_EQ(text(s + other), u"abcd");
    EXPECT_EQ(text(s + &other), u"abcd");
    EXPECT_EQ(text(s + static_cast<const String*>(nullptr)), u"ab");
    EXPECT_EQ(text(s + u"x"), u"abx");
    EXPECT_EQ(text(s + static_cast<const MCHAR*>(nullptr)), u"ab");
    EXPECT_EQ(text(s + "y"), u"aby");
    EXPECT_EQ(text(s + MCHAR('z')), u"abz");
    EXPECT_EQ(text(s + 42), u"ab42");
    EXPECT_EQ(text(s + 0.25), u"ab0.25");
    EXPECT_EQ(text(s + 0.5f), u"ab0.5");
    // None of the operators changes its left operand; each result is a new string.
    EXPECT_EQ(text(s), u"ab");
}

TEST(StringTest, BorrowedTextIsNeverWrittenNorReleased) {
    MCHAR chars[] = u"borrowed";
    {
        String s(chars, 8);
        // The string points straight at the caller's array without a copy, so the array must
        // outlive it. The first change, here the append, moves the text into a buffer of its own.
        EXPECT_EQ(s.c_str(), chars);
        EXPECT_EQ(s.length(), 8);
        s.append(u"!");
        EXPECT_EQ(text(s), u"borrowed!");
        EXPECT_NE(s.c_str(), chars);
    }
    {
        String s = String::borrow(chars);
        s.toUpperCase();
        EXPECT_EQ(text(s), u"BORROWED");
        String moved(std::move(s));
        EXPECT_EQ(text(moved), u"BORROWED");
    }
    {
        String s = String::borrow(chars);
        String moved(std::move(s));
        // Moving hands the borrowed pointer on, still marked as borrowed. Clearing and resetting
        // must then neither write a 0 into the array nor free it, as it lives on the stack.
        EXPECT_EQ(moved.c_str(), chars);
        moved.clear();
        moved.reset();
    }
    EXPECT_EQ(std::u16string(chars), u"borrowed");
}

TEST(StringTest, ToCharArrayAndToString) {
    String s(u"text");
    // The array is a terminated copy owned by the caller and released with delete[].
    MCHAR* chars = s.toCharArray();
    EXPECT_EQ(std::u16string(chars), u"text");
    delete[] chars;
    EXPECT_EQ(text(s.toString()), u"text");
}

TEST(StringTest, MoveKeepsInlineAndHeapTexts) {
    String small(u"small");
    String big(u"a text that lives on the heap");
    const MCHAR* heap = big.c_str();
    String a(std::move(small));
    String b(std::move(big));
    EXPECT_EQ(text(a), u"small");
    // A heap text moves by handing over its buffer, so the address stays the same and the source
    // falls back to an empty inline string of capacity 11. An inline text lies inside the object
    // and has to be copied.
    EXPECT_EQ(b.c_str(), heap);
    EXPECT_EQ(big.length(), 0);
    EXPECT_EQ(big.capacity(), 11);
    a = std::move(b);
    EXPECT_EQ(a.c_str(), heap);
}

}  // namespace

// A cut keeps whole characters: it steps back over the first half of a pair it would split, and nothing else.
TEST(StringTest, CutLengthNeverEndsBetweenTheHalvesOfAPair) {
    // In the pair rows the halves stand at 2 and 3, so a cut at 3 would split them and becomes 2,
    // while a cut at 4 keeps both. The literals are broken before "cd" because c and d are hex
    // digits and would otherwise be read as part of the escape.
    struct Row {
        const char* what;
        std::u16string text;
        int most;
        int expected;
    } rows[] = {
        {"shorter than the cut", u"abc", 5, 3},
        {"exactly the cut", u"abc", 3, 3},
        {"plain cut", u"abcdef", 4, 4},
        {"cut after a whole pair", u"ab\xD83D\xDE00" u"cd", 4, 4},
        {"cut inside a pair", u"ab\xD83D\xDE00" u"cd", 3, 2},
        {"a lone second half is kept", u"ab\xDE00" u"cd", 3, 3},
        {"nothing kept", u"abc", 0, 0},
    };
    for (const Row& row : rows) {
        String text(row.text.c_str(), static_cast<int>(row.text.size()));
        EXPECT_EQ(row.expected, text.cutLength(row.most)) << row.what;
    }
}
