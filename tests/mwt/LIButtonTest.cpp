// Label-and-image buttons of the gallery: the parts made from the skin, the size around them (checked against
// FreeType's advances), the layout numbers, the parts' shift while pressed and the focus frame on the screen.
#include <gtest/gtest.h>

#include "mawt/Event.h"
#include "mawt/Font.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "platform/gdi/GdiFont.h"
#include "support/FreeTypeFace.h"
#include "support/WidgetGallery.h"

namespace {

// Checks buttons built from a label and an image, using one shared button and fetching others by
// name where a different layout, text or shift is needed. SetUp fails unless the shared button and
// both its parts exist, and googletest then skips the test body, so the tests read item's parts
// without further checks. Layout is read from home and bounds. Looks are tested by pressing the
// button, or by writing flags and focusOwner directly and calling show(), before points are read
// with colourAt in the button's own coordinates.
class LIButtonTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        item = dynamic_cast<LIButton*>(widget("ITEM"));
        ASSERT_NE(nullptr, item);
        ASSERT_NE(nullptr, item->label);
        ASSERT_NE(nullptr, item->image);
    }
    LIButton* made(const char* name)
    {
        panel->lock();
        MWTComponent* w = gallery->findCreatedChild(String(name), true);
        panel->unlock();
        // The cast gives null for a null pointer as well as for a widget of another type, so
        // callers check the result before using it.
        return dynamic_cast<LIButton*>(w);
    }
    // FreeType's width and line height of a text in a font.
    static std::pair<int, int> measure(const Font* f, const std::u16string& text)
    {
        FreeTypeFace ft(f->getHandle()->path(), f->getSize());
        // FreeType keeps these metrics in 64ths of a pixel, with the descender below zero. Each is
        // cut to whole pixels first, and the subtraction then adds them: 704 and -192 give 11 + 3
        // = 14.
        return {ft.extent(text), (int)(ft.face->size->metrics.ascender >> 6) - (int)(ft.face->size->metrics.descender >> 6)};
    }
    LIButton* item = nullptr;
};

TEST_F(LIButtonTest, PartsSideBySideGetAMarginAroundThem)
{
    const auto text = measure(item->label->font, u"Go");
    EXPECT_EQ(item->getSkinFont(String(u"BIGFONT")), item->label->font);
    // Image 8 wide, label its text + 2, three margins of 4.
    EXPECT_EQ(8 + text.first + 2 + 12, item->home.width);
    // Side by side only the taller part counts, with a margin above and below: a text 14 high
    // gives 14 + 8 = 22.
    EXPECT_EQ(std::max(8, text.second) + 8, item->home.height);
    EXPECT_EQ(4, item->image->home.x);
    EXPECT_EQ(4, item->image->home.y);
    // The label starts after a margin, the image and a second margin: 4 + 8 + 4.
    EXPECT_EQ(16, item->label->home.x);
    EXPECT_EQ(4, item->label->home.y);
    EXPECT_EQ(item->home.width, item->bounds.width);
    EXPECT_EQ(1, item->pressShiftX);
    EXPECT_FALSE(item->isFocusable());
    EXPECT_TRUE(item->instanceof(614));
    EXPECT_TRUE(item->instanceof(611));
    // The parts are nameless; the image drew its surface from the "ICON_" keys.
    EXPECT_EQ(nullptr, item->image->name);
    EXPECT_TRUE(item->image->keyPrefix.equals(u"ICON_"));
    // The image covers 4 to 11 both ways, so this point lies inside it.
    EXPECT_EQ(ORANGE, colourAt(item, 6, 6));
    EXPECT_EQ(0x000000u, colourAt(item, 16 + 2, 4 + text.second / 2)) << "somewhere in the G";
}

TEST_F(LIButtonTest, PartsOneAboveTheOtherStackTheirHeights)
{
    LIButton* b = made("ITEM2");
    ASSERT_NE(nullptr, b);
    const auto text = measure(b->label->font, u"Go");
    // Stacked, the wider part sets the width and the heights add up: a text 14 high gives 4 + 8 +
    // 4 + 14 + 4 = 34.
    EXPECT_EQ(std::max(8, text.first + 2) + 8, b->home.width);
    EXPECT_EQ(8 + text.second + 12, b->home.height);
}

TEST_F(LIButtonTest, TextNoneOrEmptyMakesNoLabel)
{
    for (const char* name : {"ITEM3", "ITEM4"}) {
        LIButton* b = made(name);
        ASSERT_NE(nullptr, b) << name;
        EXPECT_EQ(nullptr, b->label) << name;
        ASSERT_NE(nullptr, b->image) << name;
        // Without a label the gap between the parts goes too, leaving 4 + 8 + 4 = 16.
        EXPECT_EQ(8 + 8, b->home.width) << name;
    }
}

TEST_F(LIButtonTest, LayoutNumbersUnderTheOwnNameWinOverTheSharedOnes)
{
    LIButton* own = made("ITEM5");
    LIButton* shared = made("ITEM6");
    ASSERT_NE(nullptr, own);
    ASSERT_NE(nullptr, shared);
    EXPECT_TRUE(own->keyPrefix.equals(u"ITEMSKIN_"));
    // The two shifts differ, so a button that took the wrong entry would show it.
    EXPECT_EQ(3, own->pressShiftX);
    EXPECT_EQ(2, shared->pressShiftX);
    EXPECT_TRUE(std::u16string(u"Shared") == shared->label->lineAt(0).c_str());
}

TEST_F(LIButtonTest, WhilePressedTheLabelAndImageShiftAndComeBackAfterwards)
{
    // Column 4 is the image's leftmost at rest, so a shift of 1 to the right uncovers it.
    EXPECT_EQ(ORANGE, colourAt(item, 4, 8));
    down(item, 6, 6);
    EXPECT_TRUE(item->isOn());
    EXPECT_NE(ORANGE, colourAt(item, 4, 8));
    // At rest the image ends at 11, so it reaches this point only by moving both right and down.
    EXPECT_EQ(ORANGE, colourAt(item, 12, 12));
    // Only while painting: the parts' places are unchanged.
    EXPECT_EQ(4, item->image->bounds.x);
    EXPECT_EQ(0, item->image->getLayer());
    up(item, 6, 6);
    EXPECT_EQ(ORANGE, colourAt(item, 4, 8));
    EXPECT_NE(ORANGE, colourAt(item, 12, 12));
}

// Shifts from the skin at the ends of the int range are painted with and taken back without leaving it.
TEST_F(LIButtonTest, ShiftsAtTheIntLimitsLeaveTheImageAndLabelWhereTheyWereAfterThePaint)
{
    LIButton* far = made("ITEM7");
    ASSERT_NE(nullptr, far);
    panel->lock();
    // This button has to be pressed and painted, so it is made visible first; the others fetched
    // by made() are only measured.
    far->setVisible(true);
    panel->unlock();
    ASSERT_NE(nullptr, far->label);
    ASSERT_NE(nullptr, far->image);
    // The places must match exactly, because a shift clamped on the way out would not lead back: 4
    // + 2147483647 held at 2147483647, less 2147483647, is 0 and not 4.
    const std::vector<int> before = {far->image->bounds.x, far->image->bounds.y, far->label->bounds.x,
                                     far->label->bounds.y};
    down(far, 2, 2);
    ASSERT_TRUE(far->isOn());
    // The colour itself is not checked; the call is there for the painting of the pressed button.
    colourAt(far, 2, 2);
    EXPECT_EQ(before, (std::vector<int>{far->image->bounds.x, far->image->bounds.y, far->label->bounds.x,
                                        far->label->bounds.y}));
    up(far, 2, 2);
}

TEST_F(LIButtonTest, PartsTakeTheButtonsLookWhenPainted)
{
    struct Row {
        const char* what;
        uint32_t flags;
        bool focused;
        // What the parts are expected to show: highlighted is read from their PRESSED bit and
        // pressed from their SELECTED bit. Focus alone also highlights them.
        bool highlighted, pressed, disabled;
    };
    const Row rows[] = {
        {"plain", 0, false, false, false, false},
        {"highlighted", MWTComponent::PRESSED, false, true, false, false},
        {"focused", 0, true, true, false, false},
        {"pressed", MWTComponent::SELECTED, false, false, true, false},
        {"disabled", MWTComponent::DISABLED, false, false, false, true},
    };
    for (const Row& row : rows) {
        // The three state bits are cleared before the row's own are set, so no row inherits a
        // state from the one before, and the other flags stay.
        item->flags = (item->flags & ~(MWTComponent::PRESSED | MWTComponent::SELECTED | MWTComponent::DISABLED)) |
                      row.flags;
        panel->focusOwner = row.focused ? item : nullptr;
        show();
        // The casts give both parts one common type, which the braced list needs.
        for (MWTComponent* part : {static_cast<MWTComponent*>(item->label), static_cast<MWTComponent*>(item->image)}) {
            EXPECT_EQ(row.highlighted, (part->flags & MWTComponent::PRESSED) != 0) << row.what;
            EXPECT_EQ(row.pressed, (part->flags & MWTComponent::SELECTED) != 0) << row.what;
            EXPECT_EQ(row.disabled, part->isDisabled()) << row.what;
            EXPECT_EQ(0, part->getLayer()) << row.what;
        }
    }
    panel->focusOwner = nullptr;
}

TEST_F(LIButtonTest, TheFocusFrameIsGreyAndOnlyWhileFocusedAndEnabled)
{
    MWTComponent* label = item->label;
    // The frame runs one point outside the label, so its corner is up and left of the label's own.
    const int fx = label->bounds.x - 1, fy = label->bounds.y - 1;
    EXPECT_NE(0x808080u, colourAt(item, fx, fy));
    panel->focusOwner = item;
    show();
    EXPECT_EQ(0x808080u, colourAt(item, fx, fy));
    EXPECT_EQ(0x808080u, colourAt(item, fx + 5, fy));
    EXPECT_EQ(0x808080u, colourAt(item, fx, fy + 5));
    // The test leaves focusOwner on the button here, so the frame's absence comes from the
    // disabled state.
    item->setDisabled(true);
    show();
    EXPECT_NE(0x808080u, colourAt(item, fx, fy));
    // Enabled again before the focus is taken away, so the last check depends on the focus alone.
    item->setDisabled(false);
    panel->focusOwner = nullptr;
    show();
    EXPECT_NE(0x808080u, colourAt(item, fx, fy));
}

} // namespace
