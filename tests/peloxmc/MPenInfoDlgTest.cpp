// The pen About page over the pen panel, headless: the page of a suffix with its message and logo, the client's
// session id, installation id and version on every page, missing children passed over, the page closed by a tap on
// it or a key but not by a release whose press began elsewhere, and the page on the screen.
#include "peloxmc/MPenInfoDlg.h"

#include <gtest/gtest.h>

#include <string>

#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/UIShowDialog.h"

namespace {

constexpr uint32_t YELLOW = 0xFFFF00, GREEN = 0x00A000, RED = 0xFF0000;

// The page over most of the panel, made by the pen panel's own class factory.
const char* const PEN_SKIN = "C_INFO_DLG=com.tarnwell.peloxmc,MPenInfoDlg,about,0,0,3\nR_INFO_DLG=10,10,180,140\n"
                             "C_BARE_DLG=com.tarnwell.peloxmc,MPenInfoDlg,bare,0,0,3\nR_BARE_DLG=10,10,180,140\n";

// Yellow with black text; the message of the page "pro" only; a green logo for "pro" and a red one for "lite" at the
// same place, neither shown before a page asks for it.
const char* const ABOUT_SKIN =
    "IMAGE=gallery\nR_BGCOL=0,255,255,0\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_TILE0=32,0,8,8\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=8,6,-1,-1\nLBL_MSG_ARGS=Welcome,0,0\n"
    "C_LBL_SID=mwt,Label,#none,0,0,1\nR_LBL_SID=8,30,-1,-1\n"
    "C_LBL_SW_ID_VAL=mwt,Label,#none,0,0,1\nR_LBL_SW_ID_VAL=8,54,-1,-1\n"
    "C_LBL_VERSION=mwt,Label,#none,0,0,1\nR_LBL_VERSION=8,78,-1,-1\n"
    "C_LOGO_pro=mwt,MWTComponent,#none,0,0,1\nR_LOGO_pro=150,110,16,16\nR_LOGO_pro_S0=0,0,8,8\n"
    "C_LOGO_lite=mwt,MWTComponent,#none,0,0,1\nR_LOGO_lite=150,110,16,16\nR_LOGO_lite_S0=8,0,8,8\n"
    "T_ABOUT_pro=Ostrel Pro\nPRESHOW=LBL_SID,LBL_SW_ID_VAL,LBL_VERSION\n";

class MPenInfoDlgTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/about.prop", ABOUT_SKIN);
        root.write("app/skins/test/bare.prop", "IMAGE=gallery\nR_TILE0=32,0,8,8\n");
        client = new PeloxMobileClient;
        client->sessionId = String(u"m123456789s555000111");
        client->installationId = String(u"m123456789");
        client->version = {1, 2, 3, 4};
        openAppWith(client);
        openPanel();
    }
    void TearDown() override
    {
        pump();
        // An open page goes with its command, as a user closes it.
        if (mapPanel && pen()->getTopDlg())
            pressKey(plat::KEY_ESCAPE);
        PenDialogFixture::TearDown();
    }

    // The About page of suffix as the menu's command opens it.
    MPenInfoDlg* about(const char16_t* suffix)
    {
        panel->lock();
        pen()->showAbout(String(suffix));
        panel->unlock();
        show();
        return dynamic_cast<MPenInfoDlg*>(pen()->getTopDlg());
    }
    std::u16string text(MPenInfoDlg* dlg, const char16_t* name)
    {
        Label* label = dynamic_cast<Label*>(dlg->findChild(String(name)));
        if (!label || !label->isVisible() || label->lineCount() == 0)
            return u"(none)";
        return label->lineAt(0).c_str();
    }
    bool shown(MPenInfoDlg* dlg, const char16_t* name)
    {
        MWTComponent* child = dlg->findChild(String(name));
        return child && child->isVisible();
    }
    // Dark pixels (text) in a panel rectangle.
    int darkPixels(int left, int top, int width, int height)
    {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const uint32_t c = colourAt(x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    }

    PeloxMobileClient* client = nullptr;
};

struct PageRow {
    const char* name;
    const char16_t* suffix;
    // The message label's line: the page's own text, else the skin's first text.
    const char16_t* message;
    bool proLogo;
    bool liteLogo;
};

class MPenInfoDlgPages : public MPenInfoDlgTest, public ::testing::WithParamInterface<PageRow> {};

// Every page shows the client's session id, installation id and version; the message and the logo are the page's
// own where the skin has them.
TEST_P(MPenInfoDlgPages, EveryPageShowsTheClientsIdsAndVersion)
{
    const PageRow& row = GetParam();
    MPenInfoDlg* dlg = about(row.suffix);
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(std::u16string(row.suffix), dlg->getSuffix().c_str());
    EXPECT_NE(nullptr, dynamic_cast<UIShowDialog*>(dlg->ui)) << "the page reports to the dialog command";
    EXPECT_EQ(row.message, text(dlg, u"LBL_MSG"));
    EXPECT_EQ(u"SID: m123456789s555000111", text(dlg, u"LBL_SID"));
    EXPECT_EQ(u"m123456789", text(dlg, u"LBL_SW_ID_VAL"));
    EXPECT_EQ(u"Version: 1.2.3.4", text(dlg, u"LBL_VERSION"));
    EXPECT_EQ(row.proLogo, shown(dlg, u"LOGO_pro"));
    EXPECT_EQ(row.liteLogo, shown(dlg, u"LOGO_lite"));
    EXPECT_EQ(dlg, panel->focusOwner);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, MPenInfoDlgPages,
                         ::testing::Values(PageRow{"with_its_message", u"pro", u"Ostrel Pro", true, false},
                                           PageRow{"without_a_message", u"lite", u"Welcome", false, true},
                                           PageRow{"no_suffix", u"", u"Welcome", false, false}),
                         [](const ::testing::TestParamInfo<PageRow>& info) { return std::string(info.param.name); });

// A skin without any of the page's children still opens the page, and it closes as any page does.
TEST_F(MPenInfoDlgTest, APageWithoutChildrenOpensAndCloses)
{
    panel->lock();
    auto* command = new UIShowDialog(pen());
    auto* dlg = dynamic_cast<MPenInfoDlg*>(pen()->createDlg(command, String(u"BARE_DLG")));
    ASSERT_NE(nullptr, dlg);
    String page(u"pro");
    dlg->setContent(&page);
    panel->unlock();
    show();
    EXPECT_EQ(u"pro", std::u16string(dlg->getSuffix().c_str()));
    EXPECT_EQ(0, dlg->children.size());
    pressKey(plat::KEY_RETURN);
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// A tap on the page, on its text as on its background, closes it; a press that began on the map and ends on the
// page does not; nor does a press alone.
TEST_F(MPenInfoDlgTest, ATapOnThePageClosesItAPressFromElsewhereDoesNot)
{
    MPenInfoDlg* dlg = about(u"pro");
    ASSERT_NE(nullptr, dlg);
    MWTComponent* version = dlg->findChild(String(u"LBL_VERSION"));
    ASSERT_NE(nullptr, version);
    // Pressed on the map beside the page, released on it.
    stylus(plat::InputEvent::STYLUS_DOWN, 4, 154);
    stylus(plat::InputEvent::STYLUS_UP, panelX(dlg, 90), panelY(dlg, 130));
    ASSERT_EQ(dlg, pen()->getTopDlg()) << "a release alone leaves the page open";
    EXPECT_FALSE(dlg->isPressed());

    stylus(plat::InputEvent::STYLUS_DOWN, panelX(version, 4), panelY(version, 4));
    EXPECT_TRUE(dlg->isPressed()) << "a press on the text is a press on the page";
    ASSERT_EQ(dlg, pen()->getTopDlg()) << "the press alone leaves it open";
    stylus(plat::InputEvent::STYLUS_UP, panelX(version, 4), panelY(version, 4));
    EXPECT_EQ(nullptr, pen()->getTopDlg());
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"INFO_DLG"))) << "the closed page is gone";

    // Its plain background closes it the same way.
    dlg = about(u"pro");
    ASSERT_NE(nullptr, dlg);
    stylus(plat::InputEvent::STYLUS_DOWN, panelX(dlg, 170), panelY(dlg, 130));
    stylus(plat::InputEvent::STYLUS_UP, panelX(dlg, 170), panelY(dlg, 130));
    EXPECT_EQ(nullptr, pen()->getTopDlg());
}

// The page goes while it is pressed (another dialog covers it, or it is taken out of the panel): it never hears the
// release, so its press ends, else a press from elsewhere released on the page, once it is back, would close it.
TEST_F(MPenInfoDlgTest, APageCoveredOrTakenOutWhilePressedForgetsThePress)
{
    struct Row {
        const char* what;
        bool covered;
    };
    const Row rows[] = {{"covered by another dialog", true}, {"taken out of the panel", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MPenInfoDlg* dlg = about(u"pro");
        ASSERT_NE(nullptr, dlg);
        stylus(plat::InputEvent::STYLUS_DOWN, panelX(dlg, 170), panelY(dlg, 130));
        ASSERT_TRUE(dlg->isPressed());
        MWTComponent* cover = nullptr;
        panel->lock();
        if (row.covered)
            cover = pen()->createDlg(new UIShowDialog(pen()), String(u"BARE_DLG"));
        else
            mapPanel->removeChild(dlg);
        panel->unlock();
        if (row.covered) {
            ASSERT_NE(nullptr, cover);
            ASSERT_FALSE(dlg->isVisible());
        }
        stylus(plat::InputEvent::STYLUS_UP, panelX(dlg, 170), panelY(dlg, 130));
        fireTrigger();
        panel->lock();
        if (row.covered)
            pen()->closeDlg(cover, true);
        else
            mapPanel->addChild(dlg, -1);
        panel->unlock();
        show();
        ASSERT_TRUE(dlg->isVisible());
        EXPECT_FALSE(dlg->isPressed());
        // Pressed on the map beside the page, released on it: the page stays.
        stylus(plat::InputEvent::STYLUS_DOWN, 4, 154);
        stylus(plat::InputEvent::STYLUS_UP, panelX(dlg, 90), panelY(dlg, 130));
        EXPECT_EQ(dlg, pen()->getTopDlg());
        // Closed by a tap, as a user closes it, for the next row.
        stylus(plat::InputEvent::STYLUS_DOWN, panelX(dlg, 170), panelY(dlg, 130));
        stylus(plat::InputEvent::STYLUS_UP, panelX(dlg, 170), panelY(dlg, 130));
        ASSERT_EQ(nullptr, pen()->getTopDlg());
    }
}

// Any key closes the page and gives the keys back to the map.
TEST_F(MPenInfoDlgTest, AnyKeyClosesThePage)
{
    for (int key : {static_cast<int>(plat::KEY_RETURN), static_cast<int>(plat::KEY_ESCAPE), static_cast<int>('A')}) {
        SCOPED_TRACE(key);
        ASSERT_NE(nullptr, about(u"lite"));
        pressKey(key);
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_EQ(mapPanel, panel->focusOwner);
    }
}

// The show event brings a hidden page back with its show flag and gives it the focus either way.
TEST_F(MPenInfoDlgTest, TheShowEventShowsThePageByItsFlagAndFocusesIt)
{
    MPenInfoDlg* dlg = about(u"pro");
    ASSERT_NE(nullptr, dlg);
    for (bool showFlag : {false, true}) {
        SCOPED_TRACE(showFlag);
        panel->lock();
        dlg->setVisible(false);
        mapPanel->requestFocus();
        // As the panel hands its dialogs their show event, directly.
        EXPECT_EQ(1, dlg->handleSkinEvent(MPenInfoDlg::EVENT_SHOW, mapPanel, 0, 0, showFlag, nullptr, nullptr));
        panel->unlock();
        show();
        EXPECT_EQ(showFlag, dlg->isVisible());
        EXPECT_EQ(dlg, panel->focusOwner);
    }
}

// On the screen: the page's surface over the map, its three lines of text, and the page's own logo.
TEST_F(MPenInfoDlgTest, ThePageShowsItsTextAndItsLogoOverTheMap)
{
    MPenInfoDlg* dlg = about(u"pro");
    ASSERT_NE(nullptr, dlg);
    show();
    // The page lies at (10, 10) of the panel: its margin right of the text, the logo, the texts' rows.
    EXPECT_EQ(YELLOW, colourAt(10 + 175, 10 + 100)) << "the page's surface";
    EXPECT_EQ(GREEN, colourAt(10 + 154, 10 + 114)) << "the logo of the page";
    for (int row : {6, 30, 54, 78})
        EXPECT_GT(darkPixels(10 + 8, 10 + row, 140, 16), 20) << "text in the row at " << row;
    EXPECT_EQ(0, darkPixels(10 + 8, 10 + 100, 130, 8)) << "nothing below the version";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_ABOUT_PNG", root.file("about.png")));

    // Another page shows its own logo at the same place.
    pressKey(plat::KEY_ESCAPE);
    ASSERT_NE(nullptr, about(u"lite"));
    show();
    EXPECT_EQ(RED, colourAt(10 + 154, 10 + 114));
}

} // namespace
