// test-labels: threads
// The GPS status line and the receiver selection dialog over the pen panel, headless, as the skin makes them: the
// status texts of the fix qualities in white, the line hidden at first; the dialog's rows from the receiver names,
// chosen with the stylus (the chosen row in its highlight on the screen), taken with its button or Enter, or left
// with Cancel or Escape, and what each of them hands to the GPS command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mwt/ClassFactory.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "peloxmc/MGpsState.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/WinGPSSelection.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "RecordingGps.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, NAVY = 0x000080;

// The application's factory as far as these screens go.
class GpsFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.equals(u"com.tarnwell.peloxmc.WinGPSSelection") ? new WinGPSSelection : nullptr;
    }
};

// The status line at the top of the map on a navy bar, and the selection dialog over the map.
const char* const PANEL_SKIN = "C_GPSSTATE=com.tarnwell.peloxmc,MGpsState,gpsstate,0,0,1\nR_GPSSTATE=20,20,160,16\n"
                               "C_GPSSELECTION=com.tarnwell.peloxmc,WinGPSSelection,gpssel,0,0,3\n"
                               "R_GPSSELECTION=10,10,170,100\n";
const char* const STATE_SKIN = "IMAGE=gpsrows\nR_TILE0=16,0,4,4\nF_FONT=DejaVu Sans,0,10\n"
                               "C_LBL_TEXT=mwt,Label,#none,0,0,1\nR_LBL_TEXT=2,2,-1,-1\nPRESHOW=LBL_TEXT\n";
// Rows 20 high over the strip "gpsrows" (white, then yellow for the chosen row, navy), the take and cancel buttons.
const char* const DIALOG_SKIN =
    "IMAGE=gpsrows\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,10\n"
    "C_LIST_DEVICES=mwt,List,#none,0,0,1\nR_LIST_DEVICES=4,4,160,60\n"
    "LIST_DEVICES_ARGS=LBODY,none,none,none,none,none,none\nLIST_DEVICES_LIST_ARGS=LCELL,LCELLSEL,LCELLSEL,20\n"
    "C_LBODY=mwt,TablePanel,#none,5,5,1\nR_LBODY=0,0,0,0\n"
    "C_LCELL=mwt,LIButton,#none,0,0,2\nR_LCELL=0,0,0,0\nLCELL_ARGS=none,none,row\n"
    "LCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\nR_LCELL_TILE0=0,0,8,8\n"
    "C_LCELLSEL=mwt,LIButton,#none,0,0,2\nR_LCELLSEL=0,0,0,0\nLCELLSEL_ARGS=none,none,row\n"
    "LCELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\nR_LCELLSEL_TILE0=8,0,8,8\n"
    "C_BTN_SEARCH=mwt,LIButton,#none,0,0,1\nR_BTN_SEARCH=4,76,60,16\nBTN_SEARCH_ARGS=none,none,Take\n"
    "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=100,76,60,16\nBTN_CANCEL_ARGS=none,none,No\n"
    "PRESHOW=LIST_DEVICES,BTN_SEARCH,BTN_CANCEL\n";

class GpsScreensTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/gpsrows.gif"), 24, 8, {WHITE, YELLOW, NAVY}));
        root.write("app/skins/test/gpsstate.prop", STATE_SKIN);
        root.write("app/skins/test/gpssel.prop", DIALOG_SKIN);
        extendSkin(PANEL_SKIN);
        openApp();
        app->registerFactory(&factory, true);
        openPanel();
        command = std::make_unique<RecordingGps>(pen());
    }
    void TearDown() override
    {
        command.reset();
        pump();
        closePanel();
        if (app)
            app->registerFactory(&factory, false);
        PenDialogFixture::TearDown();
    }
    MGpsState* status()
    {
        panel->lock();
        auto* found = dynamic_cast<MGpsState*>(pen()->findCreatedChild(String(u"GPSSTATE"), true));
        panel->unlock();
        return found;
    }
    // The dialog opened for the command and filled with the names.
    WinGPSSelection* open(std::vector<const char16_t*> names)
    {
        names.push_back(nullptr);
        panel->lock();
        auto* dlg = dynamic_cast<WinGPSSelection*>(pen()->createDlg(command.get(), String(u"GPSSELECTION")));
        if (dlg)
            dlg->fill(const_cast<MCHAR**>(names.data()));
        panel->unlock();
        show();
        return dlg;
    }
    // A tap on row of the dialog's list.
    void tapRow(WinGPSSelection* dlg, int row) { tap(dlg->getList(), 40, row * 20 + 10); }
    void tapButton(WinGPSSelection* dlg, const char16_t* name) { tapMiddle(dlg->findChild(String(name))); }

    GpsFactory factory;
    std::unique_ptr<RecordingGps> command;
};

// The fix qualities of a receiver: none and a void fix still acquire, every valid one tracks; the text is white and
// clearText empties it.
TEST_F(GpsScreensTest, TheStatusLineTellsAcquiringFromTracking)
{
    MGpsState* line = status();
    ASSERT_NE(nullptr, line);
    ASSERT_NE(nullptr, line->getLabel());
    EXPECT_FALSE(line->isVisible()) << "hidden until the handler shows it";
    struct Row {
        int quality;
        const char16_t* text;
    };
    const Row rows[] = {{0, u"Acquiring satellites..."}, {1, u"Acquiring satellites..."}, {2, u"Tracking..."},
                        {3, u"Tracking..."},             {4, u"Tracking..."},             {1, u"Acquiring satellites..."}};
    for (const Row& r : rows) {
        panel->lock();
        line->setQuality(r.quality);
        panel->unlock();
        ASSERT_EQ(1, line->getLabel()->lineCount());
        EXPECT_EQ(std::u16string(r.text), line->getLabel()->lineAt(0).c_str()) << "quality " << r.quality;
        ASSERT_NE(nullptr, line->getLabel()->foreground);
        const Color* colour = line->getLabel()->foreground;
        EXPECT_EQ(255, colour->getRed());
        EXPECT_EQ(255, colour->getGreen());
        EXPECT_EQ(255, colour->getBlue());
    }
    panel->lock();
    line->clearText();
    panel->unlock();
    EXPECT_TRUE(line->getLabel()->lineCount() == 0 || line->getLabel()->lineAt(0).length() == 0);
}

// Shown, the line covers the map with its bar; hidden, the map is there again.
TEST_F(GpsScreensTest, TheStatusLineShowsOverTheMapOnlyWhileVisible)
{
    MGpsState* line = status();
    ASSERT_NE(nullptr, line);
    const uint32_t mapColour = colourAt(150, 30);
    panel->lock();
    line->setQuality(2);
    line->setVisible(true);
    panel->unlock();
    show();
    EXPECT_EQ(NAVY, colourAt(150, 30)) << "the bar over the map";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_GPSSTATE_PNG", root.file("gpsstate.png")));
    panel->lock();
    line->setVisible(false);
    panel->unlock();
    show();
    EXPECT_EQ(mapColour, colourAt(150, 30));
}

// A row chosen with the stylus shows in its highlight; the take button opens that receiver, then reports 1.
TEST_F(GpsScreensTest, TheTakeButtonOpensTheChosenReceiver)
{
    WinGPSSelection* dlg = open({u"COM1", u"COM4", u"dummy"});
    ASSERT_NE(nullptr, dlg);
    ASSERT_NE(nullptr, dlg->getList());
    ASSERT_EQ(3, dlg->getList()->getRowCount());
    EXPECT_EQ(std::u16string(u"COM4"), dlg->getList()->itemAt(1).c_str());
    EXPECT_TRUE(dlg->isVisible());
    tapRow(dlg, 2);
    EXPECT_EQ(2, dlg->getList()->selected);
    const int x = panelX(dlg->getList(), 150), y = panelY(dlg->getList(), 0);
    EXPECT_EQ(YELLOW, colourAt(x, y + 2 * 20 + 3)) << "the chosen row";
    EXPECT_EQ(WHITE, colourAt(x, y + 3)) << "another row";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_GPSSELECTION_PNG", root.file("gpsselection.png")));
    tapButton(dlg, u"BTN_SEARCH");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(std::vector<std::u16string>{u"dummy"}, command->opened);
    EXPECT_EQ(std::vector<int>{WinGPSSelection::CODE_TAKEN}, command->codes);
}

// How the dialog is left: what the command is asked to open and which code it gets.
TEST_F(GpsScreensTest, EachWayOutHandsTheCommandWhatItSays)
{
    struct Row {
        const char* name;
        int row;
        // A button's name, or the key.
        const char16_t* button;
        int key;
        std::vector<std::u16string> opened;
        std::vector<int> codes;
    };
    const Row rows[] = {
        {"cancel button", 1, u"BTN_CANCEL", 0, {}, {WinGPSSelection::CODE_CANCELLED}},
        {"take button without a chosen row", -1, u"BTN_SEARCH", 0, {}, {WinGPSSelection::CODE_TAKEN}},
        {"Enter opens without a report", 1, nullptr, WinGPSSelection::KEY_ENTER, {u"COM4"}, {}},
        {"Enter without a chosen row", -1, nullptr, WinGPSSelection::KEY_ENTER, {}, {}},
        {"Escape", 1, nullptr, WinGPSSelection::KEY_ESCAPE, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        command = std::make_unique<RecordingGps>(pen());
        WinGPSSelection* dlg = open({u"COM1", u"COM4"});
        ASSERT_NE(nullptr, dlg);
        if (r.row >= 0)
            tapRow(dlg, r.row);
        if (r.button) {
            tapButton(dlg, r.button);
        } else {
            panel->lock();
            dlg->requestFocus();
            panel->unlock();
            pressKey(r.key);
        }
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(r.opened, command->opened);
        EXPECT_EQ(r.codes, command->codes);
    }
}

} // namespace
