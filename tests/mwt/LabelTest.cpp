// Labels: text cut into lines at line feeds, the size that follows the text (checked against FreeType's own
// advances), placement and colour of the text on the screen, and the skin drawn over the text with "TB".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mawt/Font.h"
#include "platform/gdi/GdiFont.h"
#include "mwt/Label.h"
#include "support/FreeTypeFace.h"
#include "support/WidgetGallery.h"

namespace {

// Checks how a label cuts its text into lines, sizes itself and paints. Most tests change the
// gallery's TEXT label through setText or its flags and then read back its lines, its home size or
// the colours on the screen. home is the size the label asks for, and bounds is what the parent's
// layout gives it. Colour tests call show() after a change and before they count or search points.
// Two other labels, for centring and for the skin drawn over the text, are fetched and made
// visible by made().
class LabelTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        text = dynamic_cast<Label*>(widget("TEXT"));
        ASSERT_NE(nullptr, text);
    }
    std::vector<std::u16string> linesOf(const Label* l)
    {
        // The lines are copied out, so the result stays valid when the label's text is changed
        // later.
        std::vector<std::u16string> out;
        for (int i = 0; i < l->lineCount(); ++i)
            out.push_back(std::u16string(l->lineAt(i).c_str()));
        return out;
    }
    // Points of w's area (x0..x1, y0..y1) showing colour.
    int countColour(MWTComponent* w, uint32_t colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        // The end coordinates are left out, so passing a width and height covers the whole area.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += colourAt(w, x, y) == colour;
        return n;
    }
    // The leftmost column of w holding colour, or -1.
    int leftmost(MWTComponent* w, uint32_t colour)
    {
        // Going column by column makes the first hit the leftmost one, whatever its row.
        for (int x = 0; x < w->bounds.width; ++x)
            for (int y = 0; y < w->bounds.height; ++y)
                if (colourAt(w, x, y) == colour)
                    return x;
        return -1;
    }
    Label* made(const char* name)
    {
        panel->lock();
        MWTComponent* w = gallery->findCreatedChild(String(name), true);
        w->setVisible(true);
        panel->unlock();
        // show() is called only after the lock has been released.
        show();
        return dynamic_cast<Label*>(w);
    }
    Label* text = nullptr;
};

TEST_F(LabelTest, TextIsCutAtEveryLineFeed)
{
    struct Row {
        const char* what;
        const char16_t* text;
        std::vector<std::u16string> lines;
    };
    // A text with n line feeds gives n + 1 lines, so a feed at the end leaves an empty last line:
    // two feeds before x give "", "" and "x". A null text is different from an empty one and gives
    // a single space.
    const Row rows[] = {
        {"two words", u"Hello\nWorld", {u"Hello", u"World"}},
        {"ending in a line feed", u"Hello\n", {u"Hello", u""}},
        {"empty", u"", {u""}},
        {"null", nullptr, {u" "}},
        {"leading line feeds", u"\n\nx", {u"", u"", u"x"}},
        {"one line", u"one line", {u"one line"}},
        {"carriage return kept", u"a\r\nb", {u"a\r", u"b"}},
        {"only a line feed", u"\n", {u"", u""}},
    };
    for (const Row& row : rows) {
        if (row.text) {
            // This String is gone by the time the lines are read below, so the label must hold a
            // text of its own.
            String s(row.text);
            text->setText(&s, nullptr);
        } else {
            text->setText(nullptr, nullptr);
        }
        EXPECT_EQ(row.lines, linesOf(text)) << row.what;
    }
}

TEST_F(LabelTest, GivenLinesAreCopiedAsTheyAre)
{
    Vector given(3);
    String first(u"first\nstill first"), second(u"");
    given.addElement(&first);
    given.addElement(&second);
    text->setLines(given, nullptr);
    // The vector is emptied before the lines are read, so the check passes only if the label does
    // not depend on the caller's vector.
    given.removeAllElements(false);
    // Unlike setText, setLines does not cut at line feeds: the first entry stays one line.
    EXPECT_EQ((std::vector<std::u16string>{u"first\nstill first", u""}), linesOf(text));
}

TEST_F(LabelTest, TheSkinArgumentsGiveTextAndPlaceWithEscapedLineFeeds)
{
    EXPECT_EQ((std::vector<std::u16string>{u"Hello", u"Wide world"}), linesOf(text));
    EXPECT_EQ(1, text->textX);
    EXPECT_EQ(0, text->textY);
    // The size tests below depend on both automatic sizes being on for this label.
    EXPECT_TRUE(text->autoWidth);
    EXPECT_TRUE(text->autoHeight);
    EXPECT_FALSE(text->textBelow);
    EXPECT_EQ(gallery, text->listener);
    EXPECT_TRUE(text->instanceof(612));
}

TEST_F(LabelTest, AnAutomaticSizeFollowsTheWidestLineAndTheLineCount)
{
    // The font is opened once for all rows. That holds because setText with a null font leaves the
    // label's font as it was.
    FreeTypeFace ft(text->font->getHandle()->path(), text->font->getSize());
    const int lineHeight = (int)(ft.face->size->metrics.ascender >> 6) - (int)(ft.face->size->metrics.descender >> 6);
    struct Row {
        const char* what;
        const char16_t* text;
        std::u16string widest;
        int lines;
    };
    const Row rows[] = {
        {"the gallery's text", u"Hello\nWide world", u"Wide world", 2},
        {"one line", u"Go", u"Go", 1},
        {"three lines, widest in the middle", u"a\nmmmmmm\nbb", u"mmmmmm", 3},
        {"an empty line", u"", u"", 1},
    };
    for (const Row& row : rows) {
        String s(row.text);
        text->setText(&s, nullptr);
        EXPECT_EQ(ft.extent(row.widest) + 2, text->home.width) << row.what;
        EXPECT_EQ(row.lines * lineHeight, text->home.height) << row.what;
    }
    // The parent's next layout gives the label that size.
    String two(u"Hello\nWide world");
    text->setText(&two, nullptr);
    gallery->layout(-1, -1);
    EXPECT_EQ(ft.extent(u"Wide world") + 2, text->bounds.width);
    EXPECT_EQ(2 * lineHeight, text->bounds.height);
}

TEST_F(LabelTest, ANewFontChangesTheMetrics)
{
    Font* big = gallery->getSkinFont(String(u"BIGFONT"));
    ASSERT_NE(nullptr, big);
    String go(u"Go");
    text->setText(&go, big);
    EXPECT_EQ(big, text->font);
    // Measured with the new font, so a width left over from the old one would not match.
    FreeTypeFace ft(big->getHandle()->path(), big->getSize());
    EXPECT_EQ(ft.extent(u"Go") + 2, text->home.width);
}

TEST_F(LabelTest, TextColourFollowsTheFlags)
{
    const int w = text->bounds.width, h = text->bounds.height;
    // Only points of exactly this colour count, so the bound is a low one that does not depend on
    // the shapes of the letters.
    EXPECT_GT(countColour(text, 0x000000, 0, 0, w, h), 20);
    struct Row {
        const char* what;
        uint32_t flags;
        uint32_t colour;
    };
    // The second row sets both bits to show which one wins, and the plain row comes last so that
    // the colour also has to return to black.
    const Row rows[] = {
        {"pressed or selected", MWTComponent::SELECTED, 0xFF0000},
        {"disabled wins", MWTComponent::SELECTED | MWTComponent::DISABLED, 0x808080},
        {"plain", 0, 0x000000},
    };
    for (const Row& row : rows) {
        text->flags = (text->flags & ~(MWTComponent::SELECTED | MWTComponent::DISABLED)) | row.flags;
        show();
        EXPECT_GT(countColour(text, row.colour, 0, 0, w, h), 20) << row.what;
    }
}

TEST_F(LabelTest, AWideTextCentredStartsAtTheLeftEdge)
{
    Label* plain = made("PLAIN");
    ASSERT_NE(nullptr, plain);
    // Ink need not begin at column 0, as a letter can have a gap at its left. The first inked
    // column with the text at 0 is therefore the base for the comparisons below.
    const int inkAtZero = [&] {
        plain->textX = 0;
        show();
        return leftmost(plain, 0x000000);
    }();
    ASSERT_GE(inkAtZero, 0);
    // Narrow text centred: the ink moves right by half the free space.
    plain->textX = -1;
    show();
    const int freeSpace = plain->bounds.width - plain->textWidth;
    ASSERT_GT(freeSpace, 0);
    // The halving drops the remainder: a label 80 wide with a text of 31 has 49 free, and the ink
    // moves by 24.
    EXPECT_EQ(inkAtZero + freeSpace / 2, leftmost(plain, 0x000000));
    // Wider than the label: it starts at 0, not to the left of it.
    String wide(u"Covered and a lot wider than eighty pixels");
    plain->setText(&wide, nullptr);
    show();
    // Half of the negative free space would put the start outside: a text of 200 in a label of 80
    // would begin at -60. Comparing with inkAtZero relies on the new first letter having the same
    // gap at its left as the old one.
    EXPECT_EQ(inkAtZero, leftmost(plain, 0x000000));
}

TEST_F(LabelTest, WithTBTheSkinIsDrawnOverTheText)
{
    Label* plain = made("PLAIN");
    const int w = plain->bounds.width, h = plain->bounds.height;
    // The uncovered label proves that black ink is found in an area of this size, which gives the
    // zero count below its meaning.
    EXPECT_GT(countColour(plain, 0x000000, 0, 0, w, h), 20);
    panel->lock();
    // The plain label is hidden before the other is shown, so its text cannot be counted in place
    // of the other's.
    plain->setVisible(false);
    panel->unlock();
    Label* cover = made("COVER");
    ASSERT_NE(nullptr, cover);
    EXPECT_TRUE(cover->textBelow);
    EXPECT_EQ(0, countColour(cover, 0x000000, 0, 0, w, h));
    // Every point has to be grey, so the skin must cover the whole area and not just the letters.
    EXPECT_EQ(w * h, countColour(cover, GREY, 0, 0, w, h));
}

} // namespace
