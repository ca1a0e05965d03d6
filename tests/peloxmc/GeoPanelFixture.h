// Test fixture for the address search: the pen test panel connected to the scripted map service, its skin with the
// address inputs, the result list with its location table, the result area and the message box; the bookmark list
// and the route result panel stood in for under their class names; a button "BTN_FIND" that opens the address search
// as the application's toolbar does.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "mawt/Event.h"
#include "mbase/System.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/SkinRP.h"
#include "mwt/TextField.h"
#include "pelox/PeloxClient.h"
#include "pelox/ServiceCallFixture.h"
#include "peloxmc/MPenLocationTable.h"
#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/MPenGC2InputPanel.h"
#include "peloxmc/MPenGC2QInputPanel.h"
#include "peloxmc/MPenGC2QInputPanel2.h"
#include "peloxmc/MPenGC2ResultPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MPenResultPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/ResultDisplayPanel.h"
#include "peloxmc/ServiceContext.h"
#include "peloxmc/UIGeomatching.h"
#include "platform/display/InputEvent.h"
#include "support/PainterFixture.h"

namespace geotest {

// The bookmark list's and the route result panel's stand-in: a list dialog that shows nothing of its own.
class StandInList : public MCDialog {
public:
    void onShow() override {}
};

class GeoFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.endsWith(u".MPenGC2InputPanel"))
            return new MPenGC2InputPanel;
        if (className.endsWith(u".MPenGC2QInputPanel"))
            return new MPenGC2QInputPanel;
        if (className.endsWith(u".MPenGC2QInputPanel2"))
            return new MPenGC2QInputPanel2;
        if (className.endsWith(u".MPenGC2ResultPanel"))
            return new MPenGC2ResultPanel;
        if (className.endsWith(u".MPenResultPanel"))
            return new MPenResultPanel;
        if (className.endsWith(u".MPenLocationTable"))
            return new MPenLocationTable;
        if (className.endsWith(u".MPenBookMarkDlg") || className.endsWith(u".MPenRTResultPanel"))
            return new StandInList;
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        return nullptr;
    }
};

// The application's panel as the address search sees it: the pen test panel whose geocoding input opens the input
// panels by kind, "BTN_FIND" opening the free-text search, and what the search asks of the application recorded.
class GeoPanel : public pentest::TestPenPanel, public ResultDisplayPanel {
public:
    MWTComponent* openGeocodingInput(UICommand* owner, int kind) override
    {
        TestPenPanel::openGeocodingInput(owner, kind);
        const MCHAR* id = kind == UIGeomatching::INPUT_QUALIFIED
                              ? u"GC2QINPUT"
                              : (kind == UIGeomatching::INPUT_QUALIFIED2 ? u"GC2QINPUT2" : u"GC2INPUT");
        MWTComponent* dlg = createDlg(owner, String(id));
        if (MPenGC2InputPanel* input = dynamic_cast<MPenGC2InputPanel*>(dlg))
            input->resetInput();
        return dlg;
    }
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == Event::MOUSE_UP && flag && source && source->name && source->name->equals(u"BTN_FIND")) {
            static_cast<UIGeomatching*>(getCommand(COMMAND_GEOCODING))->openInput(false);
            return 1;
        }
        return TestPenPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    void showGeocodingResults(int show, int row) override { calls.record("showGeocodingResults", show, row); }
    // As the application's panel: the list in the result area (the panel itself, which has none), filled.
    MWTComponent* showAddressResults(UICommand* owner) override
    {
        calls.record("showAddressResults", owner);
        MWTComponent* dlg = createResultPanelDlg(owner, String(u"GC2RESULT"));
        if (MPenGC2ResultPanel* results = dynamic_cast<MPenGC2ResultPanel*>(dlg)) {
            results->resetInput();
            results->showResults(getServiceContext()->getResultList());
        }
        return dlg;
    }
    void updatePendingView() override { calls.record("updatePendingView"); }
    void addBookmark(MMCBookmarks* bookmark) override { added.emplace_back(bookmark); }
    void refreshCommandState() override { calls.record("refreshCommandState"); }

    std::vector<std::unique_ptr<MMCBookmarks>> added;
};

// The pen panel's skin: the find button, the inputs, the result list, the result area with its stand-in lists and
// the message box.
const char* const PANEL_SKIN =
    "C_BTN_FIND=mwt,Button,#none,0,0,1\nR_BTN_FIND=150,4,40,16\n"
    "C_GC2INPUT=test.geo,MPenGC2InputPanel,gc2input,0,0,3\nR_GC2INPUT=0,20,200,110\n"
    "C_GC2QINPUT=test.geo,MPenGC2QInputPanel,gc2qinput,0,0,3\nR_GC2QINPUT=0,20,200,110\n"
    "C_GC2QINPUT2=test.geo,MPenGC2QInputPanel2,gc2qinput,0,0,3\nR_GC2QINPUT2=0,20,200,110\n"
    "C_GC2RESULT=test.geo,MPenGC2ResultPanel,gc2result,0,0,3\nR_GC2RESULT=0,90,200,70\n"
    "C_MSGBOX=test.geo,MPenMsgBox,penmsg,1,1,3\nR_MSGBOX=30,40,140,60\n"
    "PRESHOW=BTN_FIND\n";

// Shared by the panels' skins: a combo box's pop-up list and field, and the list cells (ordinary rows white,
// the selected row yellow).
const char* const WIDGETS =
    "R_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELLSEL,none,16\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\nCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_CELLSEL=mwt,LIButton,#none,0,0,2\nR_CELLSEL=0,0,0,0\nCELLSEL_ARGS=none,none,row\n"
    "CELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\nR_CELLSEL_BGCOL=0,255,255,0\n"
    "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,180,18\nFIELD_ARGS=none,none,x\n"
    "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n";

// The free-text input: the city field, the country box, search and cancel.
inline std::string inputSkin(const std::string& countryIds, const std::string& countryItems, bool structured)
{
    std::string s = std::string("IMAGE=none\n") + WIDGETS +
                    "C_INP_CITY=mwt,TextField,#none,0,0,1\nR_INP_CITY=10,4,180,18\n"
                    "C_CBX_CTRY=mwt,ComboBox,#none,0,0,1\nR_CBX_CTRY=10,48,180,18\n"
                    "CBX_CTRY_ARGS=FIELD,FIELD,none,POP,0,-4\n"
                    "C_BTN_SEARCH=mwt,Button,#none,0,0,1\nR_BTN_SEARCH=10,80,60,20\n"
                    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,80,60,20\n";
    if (structured)
        s += "C_INP_DISTRICT=mwt,TextField,#none,0,0,1\nR_INP_DISTRICT=10,26,85,18\n"
             "C_INP_PROVINCE=mwt,TextField,#none,0,0,1\nR_INP_PROVINCE=105,26,85,18\n"
             "PRESHOW=INP_CITY,INP_DISTRICT,INP_PROVINCE,CBX_CTRY,BTN_SEARCH,BTN_CANCEL\n";
    else
        s += "PRESHOW=INP_CITY,CBX_CTRY,BTN_SEARCH,BTN_CANCEL\n";
    if (!countryIds.empty())
        s += "T_CTRY_IDS=" + countryIds + "\n";
    if (!countryItems.empty())
        s += "T_CTRY_ITEMS=" + countryItems + "\n";
    return s;
}

// The result list: the table over the list's buttons; rows 24 high (three lines of 8), an icon column 16 wide, each
// cell over the row's colour (white, the selected row's yellow) from the strip "georows".
const char* const RESULT_SKIN =
    "IMAGE=georows\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_LIST_RESULTS=test.geo,MPenLocationTable,#none,0,0,1\nR_LIST_RESULTS=0,0,200,48\n"
    "LIST_RESULTS_ARGS=PBODY,none,none,none,none,none,none\nLIST_RESULTS_ROWHEIGHT=8\nLIST_RESULTS_COLWIDTH0=16\n"
    "C_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_LR_REFCELL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL=0,0,0,0\nLR_REFCELL_ARGS=none,none,row\n"
    "LR_REFCELL_LIPOS=0,0,0,0,0,0,2,1,0,0\nR_LR_REFCELL_TILE0=0,0,8,8\n"
    "C_LR_REFCELL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_IMG=0,0,0,0\nR_LR_REFCELL_IMG_TILE0=0,0,8,8\n"
    "C_LR_REFCELL_SEL=mwt,LIButton,#none,0,0,2\nR_LR_REFCELL_SEL=0,0,0,0\nLR_REFCELL_SEL_ARGS=none,none,row\n"
    "LR_REFCELL_SEL_LIPOS=0,0,0,0,0,0,2,1,0,0\nR_LR_REFCELL_SEL_TILE0=200,0,8,8\n"
    "C_LR_REFCELL_SEL_IMG=mwt,MWTComponent,#none,0,0,2\nR_LR_REFCELL_SEL_IMG=0,0,0,0\n"
    "R_LR_REFCELL_SEL_IMG_TILE0=200,0,8,8\n"
    "C_BTN_START=mwt,Button,#none,0,0,1\nR_BTN_START=0,50,40,18\n"
    "C_BTN_DEST=mwt,Button,#none,0,0,1\nR_BTN_DEST=40,50,40,18\n"
    "C_BTN_VIA=mwt,Button,#none,0,0,1\nR_BTN_VIA=80,50,40,18\n"
    "C_BTN_ADD=mwt,Button,#none,0,0,1\nR_BTN_ADD=120,50,40,18\n"
    "C_BTN_CLOSE=mwt,Button,#none,0,0,1\nR_BTN_CLOSE=160,50,40,18\n"
    "C_BTN_SEARCH=mwt,Button,#none,0,0,1\nR_BTN_SEARCH=0,68,40,2\n"
    "C_BTN_CALC=mwt,Button,#none,0,0,1\nR_BTN_CALC=40,68,40,2\n"
    "PRESHOW=LIST_RESULTS,BTN_START,BTN_DEST,BTN_VIA,BTN_ADD,BTN_CLOSE,BTN_SEARCH,BTN_CALC\n";
// The rows' height and the icon column's width.
constexpr int RESULT_ROW_HEIGHT = 24;
constexpr int RESULT_ICON_WIDTH = 16;
// The colours of the rows' images.
constexpr uint32_t ROW_COLOUR = 0xFFFFFF;
constexpr uint32_t SELECTED_ROW_COLOUR = 0xFFFF00;

// The message box: the waiting box, the notice that nothing was found and the connection's question.
const char* const MSGBOX_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=0,0,40,16\n"
    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=0,0,40,16\n"
    "C_BTN_YES=mwt,Button,#none,0,0,1\nR_BTN_YES=0,0,40,16\nC_BTN_NO=mwt,Button,#none,0,0,1\nR_BTN_NO=0,0,40,16\n"
    "GEOMATCHING=none|Searching|none|BTN_CANCEL\nNO_RESULTS=none|Nothing found|none|BTN_OK\n"
    "CONNECT=none|Connect?|none|BTN_YES,BTN_NO\nCONNECTING=none|Connecting|none|BTN_CANCEL\n";

} // namespace geotest

class GeoPanelFixture : public ServiceCallFixture {
protected:
    static constexpr const char* COUNTRY_IDS = "za| 0 |ng| ke ";
    static constexpr const char* COUNTRY_ITEMS = "South Africa|NOIMG| Nigeria |Kenya";

    void SetUp() override
    {
        ServiceCallFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        root.write("app/skins/test/gc2input.prop", geotest::inputSkin(COUNTRY_IDS, COUNTRY_ITEMS, false));
        root.write("app/skins/test/gc2qinput.prop", geotest::inputSkin(COUNTRY_IDS, COUNTRY_ITEMS, true));
        root.write("app/skins/test/gc2result.prop", geotest::RESULT_SKIN);
        root.write("app/skins/test/penmsg.prop", geotest::MSGBOX_SKIN);
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/georows.gif"), 400, 16,
                                           {geotest::ROW_COLOUR, geotest::SELECTED_ROW_COLOUR}));
        for (const char* strip : {"symNT0.gif", "symNT1.gif"})
            root.write(std::string("app/resUnified/") + strip, dataFile(std::string("peloxmc/resUnified/") + strip));
    }
    void TearDown() override
    {
        pump();
        if (mapPanel) {
            mapPanel->sessionHolder->close();
            geo()->setClient(nullptr);
        }
        if (panel && top && panel->root != top) {
            panel->lock();
            panel->root = top;
            panel->unlock();
        }
        if (app)
            app->registerFactory(&factory, false);
        ServiceCallFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new geotest::GeoPanel; }
    geotest::GeoPanel* geo() { return static_cast<geotest::GeoPanel*>(mapPanel); }

    static std::string dataFile(const std::string& name)
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The panel with the search's skin (more: further lines) in the client application (its configuration keeps
    // the country), the client connected and the map open; the panel is the skin's root, so that symbol items
    // reach its resources.
    void openSearchPanel(const std::string& more = "")
    {
        extendSkin("C_COPYRIGHT=mwt,LIButton,#none,0,0,1\nR_COPYRIGHT=4,140,120,12\nCOPYRIGHT_ARGS=none,none,none\n"
                   "F_COPYRIGHT=DejaVu Sans,0,9\n"
                   "C_PUSHTARGET=test.widgets,PushTarget,#none,0,0,1\nR_PUSHTARGET=0,0,1,1\n"
                   "C_MRC=test.widgets,PushTarget,#none,0,0,1\nR_MRC=0,0,1,1\nPRELOAD=COPYRIGHT,PUSHTARGET,MRC\n" +
                   std::string(geotest::PANEL_SKIN) + more);
        clientApp = new PeloxMobileClient;
        openAppWith(clientApp);
        setParameter(u"persistenceDuration", u"0");
        app->registerFactory(&pushTargets, true);
        app->registerFactory(&factory, true);
        openPanel();
        startService();
        makeClient(false);
        PeloxFixture::connectClient();
        ASSERT_TRUE(waitMapOpen());
        PeloxClient* handed = client;
        client = nullptr;
        geo()->setClient(handed);
        panel->lock();
        panel->root = mapPanel;
        panel->unlock();
        show();
    }

    void pressKey(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    // Types lower-case letters and digits.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            pressKey(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
    }
    MWTComponent* child(MWTComponent* parent, const char16_t* name)
    {
        return parent ? parent->findCreatedChild(String(name), true) : nullptr;
    }
    MWTComponent* dialog(const char16_t* id) { return mapPanel->findChild(String(id)); }

    geotest::GeoFactory factory;
    PeloxMobileClient* clientApp = nullptr;
};
