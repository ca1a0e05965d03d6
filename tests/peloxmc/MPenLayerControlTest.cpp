// test-labels: threads
// The layer control panel on the pen panel, headless: opening it hides the toolbar, the menu button and the map
// slider; OK and Cancel close it and bring them back; its layer table shows its frame and scroll area with no rows.
#include "peloxmc/MPenLayerControl.h"

#include <gtest/gtest.h>

#include <string>

#include "mbase/System.h"
#include "mwt/SkinRP.h"
#include "mwt/TablePanel.h"
#include "mwt/Scrollbar.h"
#include "peloxmc/ConnectSettings.h"
#include "peloxmc/MPenLayerControlTable.h"
#include "peloxmc/PenTestPanel.h"
#include "support/MapletPanelFixture.h"
#include "support/ScreenWindow.h"

namespace {

// Compared as 0xRRGGBB with colourAt. Blue is the strip cell at x 24, which the table's TILE0
// entry names, and yellow the cell at x 32, which BODY's names.
constexpr uint32_t YELLOW = 0xFFFF00, BLUE = 0x0000FF;

using LayerPenPanel = pentest::TestPenPanel;

// Matches on the end of the class name, so the package in the skin entry does not matter. A name
// ending in ".MPenLayerControlTable" does not end in ".MPenLayerControl", so the order of the two
// tests is free. Null means the name is not one of this factory's.
class LayerFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.endsWith(u".MPenLayerControl"))
            return new MPenLayerControl;
        if (className.endsWith(u".MPenLayerControlTable"))
            return new MPenLayerControlTable;
        return nullptr;
    }
};

// The layer panel covers x 20 to 179 and y 20 to 139. The toolbar ends at y 16, the slider starts
// at x 180 and the menu button at y 150, so none of them lies under it: they have to be hidden,
// not just covered. "layerctl" is the skin file that SetUp writes.
const char* const PEN_SKIN =
    "C_LAYERCTRL=com.tarnwell.peloxmc,MPenLayerControl,layerctl,0,0,3\nR_LAYERCTRL=20,20,160,120\n"
    "C_TBAR=mwt,MWTComponent,#none,0,0,2\nR_TBAR=0,0,200,16\n"
    "C_SLIDER=mwt,MWTComponent,#none,0,0,2\nR_SLIDER=180,20,16,80\n"
    "C_BTN_MENU=mwt,Button,#none,0,0,2\nR_BTN_MENU=0,150,40,10\nPRESHOW=TBAR,SLIDER,BTN_MENU\n"
    "C_MENU=mwt,Menu,#none,0,0,3\nR_MENU=0,0,80,40\nMAIN=Zoom\n";

// The table 160 x 90 with a blue frame of 3 pixels around its yellow scroll area; the buttons below it.
const char* const PANEL_SKIN =
    "IMAGE=gallery\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "PRESHOW=LAYER_CONTROL_LIST,BTN_OK,BTN_CANCEL\n"
    "C_LAYER_CONTROL_LIST=com.tarnwell.peloxmc,MPenLayerControlTable,#none,0,0,1\nR_LAYER_CONTROL_LIST=0,0,160,90\n"
    "R_LAYER_CONTROL_LIST_TILE0=24,0,8,8\nR_LAYER_CONTROL_LIST_TABLE_INS=3,3,3,3\n"
    "LAYER_CONTROL_LIST_ARGS=BODY,none,none,none,none,none,VBAR\n"
    "C_BODY=mwt,TablePanel,#none,5,5,1\nR_BODY=0,0,0,0\nR_BODY_TILE0=32,0,8,8\n"
    "C_VBAR=mwt,Scrollbar,#none,0,0,2\nR_VBAR=8,0,8,80\nR_VBAR_TILE0=16,0,8,8\nVBAR_ARGS=UP,DOWN,THUMB,8,V\n"
    "C_UP=mwt,Button,#none,0,0,1\nR_UP=0,0,8,8\nC_DOWN=mwt,Button,#none,0,2,1\nR_DOWN=0,8,8,8\n"
    "R_THUMB_TILE0=24,0,8,8\n"
    "C_BTN_OK=mwt,LIButton,#none,0,0,1\nR_BTN_OK=10,95,60,20\nR_BTN_OK_TILE0=0,0,8,8\nBTN_OK_ARGS=none,none,OK\n"
    "C_BTN_CANCEL=mwt,LIButton,#none,0,0,1\nR_BTN_CANCEL=90,95,60,20\nR_BTN_CANCEL_TILE0=8,0,8,8\n"
    "BTN_CANCEL_ARGS=none,none,Cancel\n";

} // namespace

class MPenLayerControlTest : public MapletPanelFixture {
protected:
    // The skin files are written before the application and the panel open. The factory can be
    // registered only once openApp has made the application, and it is in place before the panel
    // opens, so the layer classes the skin names can be made.
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(PEN_SKIN);
        root.write("app/skins/test/layerctl.prop", PANEL_SKIN);
        // PANEL_SKIN's IMAGE entry names this picture. It is copied in binary mode, as a text-mode
        // read may alter its bytes on some platforms.
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/skin/gallery.gif", std::ios::binary);
        root.write("app/skins/test/gallery.gif",
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        openApp();
        app->registerFactory(&factory, true);
        openPanel();
    }
    // The panel closes while the factory is still registered. The factory is a member of the
    // fixture, so it has to be taken off the application before the fixture goes. The application
    // is null if SetUp stopped before making it.
    void TearDown() override
    {
        pump();
        closePanel();
        if (app)
            app->registerFactory(&factory, false);
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override { return new LayerPenPanel; }
    MPenPanel* pen() { return static_cast<MPenPanel*>(mapPanel); }
    // Opens the panel as a dialog without a command, holding the panel lock only for the creation.
    // Returns null if the skin's entry did not yield an MPenLayerControl.
    MPenLayerControl* openLayers()
    {
        panel->lock();
        MPenLayerControl* layers = dynamic_cast<MPenLayerControl*>(pen()->createDlg(nullptr, String(u"LAYERCTRL")));
        panel->unlock();
        show();
        return layers;
    }
    // Visibility of the toolbar, the menu button and the slider.
    std::vector<bool> mainControls()
    {
        // All three must exist, as they are used without a null check.
        return {pen()->getToolbar()->isVisible(), pen()->getMenuButton()->isVisible(),
                mapPanel->findChild(String(u"SLIDER"))->isVisible()};
    }

    LayerFactory factory;
};

TEST_F(MPenLayerControlTest, OpeningHidesTheMainControlsAndOkOrCancelBringThemBack)
{
    ASSERT_NE(nullptr, pen()->getToolbar());
    ASSERT_NE(nullptr, pen()->getMenuButton());
    ASSERT_NE(nullptr, mapPanel->findChild(String(u"SLIDER")));
    // Both rounds use the same pen panel, so the second also shows that the layer panel opens
    // again after it was closed.
    for (const char16_t* button : {u"BTN_OK", u"BTN_CANCEL"}) {
        // Six characters are the whole of "BTN_OK" but only "BTN_CA" of the other name, so the
        // comparison tells them apart.
        SCOPED_TRACE(std::string(button, button + 6) == "BTN_OK" ? "OK" : "Cancel");
        EXPECT_EQ((std::vector<bool>{true, true, true}), mainControls());
        MPenLayerControl* layers = openLayers();
        ASSERT_NE(nullptr, layers);
        ASSERT_NE(nullptr, layers->table);
        EXPECT_TRUE(layers->isVisible());
        EXPECT_TRUE(layers->table->isVisible());
        EXPECT_EQ(layers->table, panel->focusOwner);
        EXPECT_EQ((std::vector<bool>{false, false, false}), mainControls());
        EXPECT_FALSE(pen()->isMainScreenActive());

        MWTComponent* close = layers->findChild(String(button));
        ASSERT_NE(nullptr, close);
        tap(close);
        EXPECT_EQ((std::vector<bool>{true, true, true}), mainControls());
        // Closing may remove the child or only hide it; either passes.
        MWTComponent* left = mapPanel->findChild(String(u"LAYERCTRL"));
        EXPECT_TRUE(!left || !left->isVisible()) << "the panel is gone";
        EXPECT_EQ(nullptr, pen()->getTopDlg());
        EXPECT_TRUE(pen()->isMainScreenActive()) << "the menu works again";
    }
}

// A panel that lies on the pen panel without being one of its dialogs closes the same way.
TEST_F(MPenLayerControlTest, ClosingAPanelOutsideTheDialogsLeavesTheSameState)
{
    panel->lock();
    // Fetched as a child by name instead of through createDlg, so it does not become one of the
    // pen panel's dialogs.
    MPenLayerControl* layers = dynamic_cast<MPenLayerControl*>(mapPanel->findCreatedChild(String(u"LAYERCTRL"), true));
    ASSERT_NE(nullptr, layers);
    // An arbitrary number, looked for again after the panel has closed.
    layers->setContext(77);
    layers->resetInput();
    panel->unlock();
    show();
    EXPECT_TRUE(layers->isVisible()) << "the panel shows itself";
    EXPECT_EQ((std::vector<bool>{false, false, false}), mainControls());
    tap(layers->findChild(String(u"BTN_CANCEL")));
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(layers->table->isVisible());
    EXPECT_EQ((std::vector<bool>{true, true, true}), mainControls());
    EXPECT_EQ(77, layers->context) << "kept for the opener";
}

// Adds nothing to the fixture; the separate suite name lets the test that reads pixels be selected
// by itself.
class MPenLayerControlScreenTest : public MPenLayerControlTest {};

// The table's blue frame around its yellow scroll area, no row and no scroll bar in it.
TEST_F(MPenLayerControlScreenTest, TheTableShowsItsFrameAndScrollAreaWithoutRows)
{
    MPenLayerControl* layers = openLayers();
    ASSERT_NE(nullptr, layers);
    MPenLayerControlTable* table = layers->table;
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(0, table->getRowCount());
    EXPECT_EQ(0, table->body->pooledCells());
    EXPECT_FALSE(table->verticalScrollbar->isVisible());
    // The table lies at (20, 20) of the panel, 160 x 90.
    EXPECT_EQ(BLUE, colourAt(21, 21)) << "frame, top left";
    // The table spans x 20 to 179 and y 20 to 109. Less the 3 pixel frame, the scroll area spans x
    // 23 to 176 and y 23 to 106, so (178, 108) is still frame, while (24, 24) and (175, 105) lie
    // one pixel inside the area.
    EXPECT_EQ(BLUE, colourAt(178, 108)) << "frame, bottom right";
    EXPECT_EQ(YELLOW, colourAt(24, 24)) << "scroll area, top left";
    EXPECT_EQ(YELLOW, colourAt(100, 65)) << "scroll area, middle";
    EXPECT_EQ(YELLOW, colourAt(175, 105)) << "scroll area, bottom right, where a scroll bar would be";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_LAYERCONTROL_PNG", root.file("layercontrol.png")));
}
