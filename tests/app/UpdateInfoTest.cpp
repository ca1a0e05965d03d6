// The version check of the real client on the default data set: with an update offered by the demo town's map
// service the About page shows the notice of the new version with the service's message below the version lines;
// without one that place of the page stays empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DefaultClientFixture.h"
#include "mwt/Label.h"
#include "mwt/Menu.h"
#include "platform/display/Display.h"
#include "support/AnswerRecords.h"
#include "support/ScreenWindow.h"

namespace {

struct OfferRow {
    const char* name;
    bool offered;
    // The notice's lines, joined by line feeds; empty: none shows.
    std::string notice;
};

class UpdateInfoTest : public DefaultClientFixture, public ::testing::WithParamInterface<OfferRow> {
protected:
    // The width of the page's frame, which the band leaves out.
    static constexpr int FRAME = 4;
    // The menu opened with its button, the main menu's entry of the submenu that holds key tapped, then key.
    void chooseFromSubmenu(const char16_t* key)
    {
        tap(panel->getMenuButton());
        Menu* menu = static_cast<Menu*>(panel->getMenu());
        ASSERT_TRUE(menu->isVisible()) << shown() << log();
        MWTComponent* entry = menu->findItem(String(key));
        ASSERT_NE(nullptr, entry);
        MWTComponent* opener = nullptr;
        for (int i = 0; i < menu->children.size() && !opener; ++i) {
            MWTComponent* item = static_cast<MWTComponent*>(menu->children.elementAt(i));
            if (menu->submenus.get(item) == entry->parent)
                opener = item;
        }
        ASSERT_NE(nullptr, opener) << "the submenu's entry in the menu";
        tap(opener);
        ASSERT_TRUE(entry->isVisible() && entry->reachable()) << "the submenu open";
        tap(entry);
    }
    // Pixels of the band from y to y + height across the page, inside its frame, that differ from its surface.
    static int inkInBand(const MWTComponent* page, int y, int height)
    {
        int x0 = 0, y0 = 0;
        screenOrigin(page, x0, y0);
        plat::Bitmap& screen = plat::Display::get().framebuffer();
        const uint32_t surface = screen.rawPixel(x0 + FRAME, y0 + y);
        int ink = 0;
        for (int yy = y0 + y; yy < y0 + y + height; ++yy)
            for (int x = x0 + FRAME; x < x0 + page->bounds.width - FRAME; ++x)
                ink += screen.rawPixel(x, yy) != surface;
        return ink;
    }
};

TEST_P(UpdateInfoTest, TheAboutPageShowsTheOfferedUpdate)
{
    const OfferRow& row = GetParam();
    answerrecords::UpdateCheck answer;
    if (row.offered) {
        answer.updateAvailable = 1;
        answer.hasOptional = true;
        answer.optional = 1;
        answer.hasMessage = true;
        answer.message = u"Faster maps of the town";
    }
    service = std::make_unique<DemoServicePeer>(answer);
    stage();
    ASSERT_NO_FATAL_FAILURE(startConnected());
    ASSERT_NO_FATAL_FAILURE(chooseFromSubmenu(u"APP_ABOUT"));
    ASSERT_EQ("INFO_DLG", shown()) << log();
    settle();
    MWTComponent* page = panel->getTopDlg();
    auto* notice = dynamic_cast<Label*>(page->findChild(String(u"LBL_UPDATEINFO")));
    ASSERT_NE(nullptr, notice) << "the skin makes the notice with the page";
    const MWTComponent* idValue = page->findChild(String(u"LBL_SW_ID_VAL"));
    const MWTComponent* closeHint = page->findChild(String(u"LBL_CLOSE"));
    ASSERT_NE(nullptr, idValue);
    ASSERT_NE(nullptr, closeHint);
    // The place of the notice: between the installation id and the hint to close.
    const int bandTop = idValue->bounds.y + idValue->bounds.height;
    const int band = inkInBand(page, bandTop, closeHint->bounds.y - bandTop);
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng(
        "OSTREL_UPDATEINFO_PNG", root.file(std::string("about-") + row.name + ".png")));
    if (row.notice.empty()) {
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(0, band) << "nothing between the installation id and the hint to close";
        return;
    }
    ASSERT_TRUE(notice->isVisible());
    std::string text;
    for (int i = 0; i < notice->lineCount(); ++i)
        text += (i ? "\n" : "") + narrow(notice->lineAt(i));
    EXPECT_EQ(row.notice, text);
    EXPECT_GT(band, 200) << "the notice's two lines between the installation id and the hint to close";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateInfoTest,
    ::testing::Values(OfferRow{"UpdateOffered", true, "A newer version is available.\nFaster maps of the town"},
                      OfferRow{"NewestVersion", false, ""}),
    [](const ::testing::TestParamInfo<OfferRow>& info) { return info.param.name; });

} // namespace
