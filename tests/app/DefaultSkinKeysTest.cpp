// Every skin key, dialog, message box, image and text the client's code asks for by its name, and whether the default
// data set holds it (both skin variants) or the code does without it as it should (the row says how). The client's
// sources are read for the names of message boxes, dialogs and texts it asks for, so that a new one cannot pass by
// this table; every message box of the default skin shows its text and a button and closes, and every dialog of
// it opens in the running client.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DefaultClientFixture.h"
#include "mwt/Label.h"
#include "peloxmc/UIMessage.h"
#include "peloxmc/UINoOpCommand.h"

namespace {

// How the code does without a key the default skin leaves out.
const char* const OPTIONAL_CHILD =
    "a child the skin does not define is not made: the code goes on without it (created when the skin defines it)";
const char* const NOT_OFFERED =
    "no menu of the default skin opens it; its opener logs \"Unable to create following MPenDlg: \" with the id, "
    "ends its command and the client goes on";
const char* const KEY_DEFAULT = "a missing value leaves the code's default";
const char* const NO_KEY_CODE = "-1: the key does nothing; the toolbar's + and - and the arrow keys move the map";

struct Asked {
    // The skin file (its name without ".prop") and the key as the file writes it ("C_" a child, "R_" a rectangle
    // or colour, "F_" a font).
    const char* file;
    const char* key;
    // Null when the default skin holds the key; else how the code does without it.
    const char* absent;
};

const Asked kAsked[] = {
    // Message boxes (MPenPanel::showMsgBox and the commands that open them).
    {"msgbox", "MEM_APPSTART", nullptr},
    {"msgbox", "SHUTDOWN_CONFIRM", nullptr},
    {"msgbox", "SHUTDOWN", nullptr},
    {"msgbox", "RESTART_APP", nullptr},
    {"msgbox", "CONNECT", nullptr},
    {"msgbox", "CONN_AGENT", nullptr},
    {"msgbox", "CONN_FORCEONLINE", nullptr},
    {"msgbox", "CONNECTING", nullptr},
    {"msgbox", "WAITFOR_CONNECTION", nullptr},
    {"msgbox", "CONNECTION_ERROR", nullptr},
    {"msgbox", "VERSION_ERROR", nullptr},
    {"msgbox", "OPENMAP", nullptr},
    {"msgbox", "NO_PMAP", nullptr},
    {"msgbox", "INACTIVITY", nullptr},
    {"msgbox", "GEOMATCHING", nullptr},
    {"msgbox", "NO_RESULTS", nullptr},
    {"msgbox", "LOCATION_SEARCH", nullptr},
    {"msgbox", "NO_POI_FOUND", nullptr},
    {"msgbox", "ROUTING", nullptr},
    {"msgbox", "NO_RTRESULT", nullptr},
    {"msgbox", "COMPUTE_ROUTE", nullptr},
    {"msgbox", "LOCPOS", nullptr},
    {"msgbox", "HTTP_IMAGE", nullptr},
    {"msgbox", "HTTP_IMAGE_ERROR", nullptr},
    {"msgbox", "HTTP_IMAGE_FAILED", nullptr},
    {"msgbox", "NO_BM_DEFINED", nullptr},
    {"msgbox", "BMDUPLICATED", nullptr},
    {"msgbox", "BM_NOT_SAVED", nullptr},
    {"msgbox", "MYPELOX_ASKUSER", nullptr},
    {"msgbox", "MYPELOX_DETERMINE_IMEI_FAILED", nullptr},
    {"msgbox", "MYPELOX_WAITING", nullptr},
    {"msgbox", "MYPELOX_WAITING_ERROR", nullptr},
    {"msgbox", "MYPELOX_SUCCESS", nullptr},
    {"msgbox", "MYPELOX_FAILED", nullptr},
    {"msgbox", "GPS_CELL_LOCATE", nullptr},
    {"msgbox", "WAIT_FOR_DEVICES", nullptr},
    {"msgbox", "GPS_COONECTING", nullptr},
    {"msgbox", "GPS_CONNECTION_FAILED", nullptr},
    {"msgbox", "GPS_CANT_DETERMINE_POSITION", nullptr},
    {"msgbox", "GPS_DEVICE_FAILED", nullptr},
    {"msgbox", "NOCELLTOWER", nullptr},
    {"msgbox", "NOGPS", nullptr},
    {"msgbox", "NOGPSPOS", nullptr},
    {"msgbox", "NOROUTE", nullptr},
    {"msgbox", "REMOTE_YESNODIALOG", nullptr},
    {"msgbox", "R_PADDING", nullptr},
    {"msgbox", "C_LBL_MSG", nullptr},
    {"msgbox", "C_LBL_ERROR_MSG", nullptr},
    // Dialogs opened over the map or in the result area by their ids.
    {"mappanel", "C_SPLASH", nullptr},
    {"mappanel", "C_MSGBOX", nullptr},
    {"mappanel", "C_TERMS_DLG", nullptr},
    {"mappanel", "C_INFO_DLG", nullptr},
    {"mappanel", "C_SETTINGS_DLG", nullptr},
    {"mappanel", "C_GC2INPUT", nullptr},
    {"mappanel", "C_GC2RESULT", nullptr},
    {"mappanel", "C_BMLIST", nullptr},
    {"mappanel", "C_BMPOSITION", nullptr},
    {"mappanel", "C_RTRESULT", nullptr},
    {"mappanel", "C_PSINPUT", nullptr},
    {"mappanel", "C_POIGROUPDLG", nullptr},
    {"mappanel", "C_GPSSELECTION", nullptr},
    {"mappanel", "C_SENDMESSAGEDLG", nullptr},
    {"mappanel", "C_HELP_DLG", nullptr},
    {"mappanel", "C_SEND_DLG", nullptr},
    {"mappanel", "C_SEND_EMAIL_DLG", nullptr},
    {"mappanel", "C_GC2QINPUT", NOT_OFFERED},
    {"mappanel", "C_GC2QINPUT2", NOT_OFFERED},
    {"mappanel", "C_PSINPUT_CITY", NOT_OFFERED},
    {"mappanel", "C_PSINPUT_BM", NOT_OFFERED},
    {"mappanel", "C_LCSELECT", NOT_OFFERED},
    // The main panel: its children, its speeds and limits, its texts and images.
    {"mappanel", "C_KEYHANDLER", nullptr},
    {"mappanel", "C_BTN_MENU", nullptr},
    {"mappanel", "C_ROUTE_PAINTER", nullptr},
    {"mappanel", "C_MENU", nullptr},
    {"mappanel", "C_TBAR", nullptr},
    {"mappanel", "C_RESULTPANEL", nullptr},
    {"mappanel", "C_MAPMARKER", nullptr},
    {"mappanel", "C_MRC", nullptr},
    {"mappanel", "C_TILES", nullptr},
    {"mappanel", "C_M3DROUTE", nullptr},
    {"mappanel", "C_GPSSTATE", nullptr},
    {"mappanel", "C_SLIDER", OPTIONAL_CHILD},
    {"mappanel", "C_FLOATING_TOOLBAR", "only looked for: without it the toolbar is not a floating one"},
    {"mappanel", "C_STATUS_MB", "the key handler has no mode indicator (mode -1): the star key does nothing"},
    {"mappanel", "C_TBAR2", nullptr},
    {"mappanel", "C_OBJECTINFODLG", OPTIONAL_CHILD},
    {"mappanel", "C_BMM", OPTIONAL_CHILD},
    {"mappanel", "C_SOBSERVER", OPTIONAL_CHILD},
    {"mappanel", "SCROLLSPEED", nullptr},
    {"mappanel", "ZOOMSPEED", nullptr},
    {"mappanel", "ROCKETSPEED", nullptr},
    {"mappanel", "ROTATEXSPEED", nullptr},
    {"mappanel", "ROTATEZSPEED", nullptr},
    {"mappanel", "KEY_CODE_ZOOMIN", NO_KEY_CODE},
    {"mappanel", "KEY_CODE_ZOOMOUT", NO_KEY_CODE},
    {"mappanel", "KEY_CODE_ROCKET", NO_KEY_CODE},
    {"mappanel", "minMem", nullptr},
    {"mappanel", "minMemAppstart", nullptr},
    {"mappanel", "MAPMEM_LOW", KEY_DEFAULT},
    {"mappanel", "MAPMEM_HIGH", KEY_DEFAULT},
    {"mappanel", "MAPDISK_LOW", KEY_DEFAULT},
    {"mappanel", "MAPDISK_HIGH", KEY_DEFAULT},
    {"mappanel", "MAPDISK_GARBAGE", KEY_DEFAULT},
    {"mappanel", "TRAFFICVOLUME_ENABLED", "no data counter is made: its menu entry does nothing"},
    {"mappanel", "SPAINTER_MODE", KEY_DEFAULT},
    {"mappanel", "POS_UPDATE_INTERVAL", KEY_DEFAULT},
    {"mappanel", "LEFTBUTTON_SHOWS_INFO", nullptr},
    {"mappanel", "MRC_FALLBACK_ICON", nullptr},
    {"mappanel", "MYPELOX_ASKUSER_TEXT", nullptr},
    {"mappanel", "MYPELOX_NO_ADDRESSES_AVAILABLE", nullptr},
    {"mappanel", "MYPELOX_AUTHENTICATION_FAILED", nullptr},
    {"mappanel", "UPDATECHECK_INFO_MOSTRECENT", nullptr},
    {"mappanel", "UPDATECHECK_INFO_NEWVERSION", nullptr},
    {"mappanel", "UPDATECHECK_INFO_OUTOFDATE", nullptr},
    {"mappanel", "UPDATECHECK_INFO_ERROR", nullptr},
    {"mappanel", "UPDATECHECK_ERR_ERROR", nullptr},
    {"mappanel", "R_EMPTY_S0", nullptr},
    {"mappanel", "R_GPS_IMG", nullptr},
    {"mappanel", "R_ROUTE_PAINTER_RT_START_IMG", nullptr},
    {"mappanel", "R_ROUTE_PAINTER_RT_DEST_IMG", nullptr},
    {"mappanel", "R_ROUTE_PAINTER_RT_VIA_IMG", nullptr},
    {"mappanel", "R_ROUTE_PAINTER_RP_COL_ROUTING", nullptr},
    {"mappanel", "ROUTE_PAINTER_RP_ADDED_WIDTH", nullptr},
    {"mappanel", "ROUTE_PAINTER_RP_DRAW_PHASE", nullptr},
    {"mappanel", "R_ROUTE_PAINTER_RP_COL_ARROW", "the route's arrows take the route's colour"},
    {"mappanel", "ROUTE_PAINTER_RP_WIDEST_ROAD_ID", KEY_DEFAULT},
    {"mappanel", "F_MARKER", nullptr},
    {"mappanel", "HIGHRESSCALE", nullptr},
    {"mappanel", "R_COL_BG", nullptr},
    {"mappanel", "R_COL_BG_HIGH", nullptr},
    {"mappanel", "R_COL_OL", nullptr},
    {"mappanel", "R_COL_OL_TOOLTIP", nullptr},
    {"mappanel", "R_COL_FONT", nullptr},
    {"mappanel", "R_COL_FONT_URL", nullptr},
    {"mappanel", "R_COL_FONT_URL_HIGH", nullptr},
    {"mappanel", "R_COL_UNDERLINE_HIGH", nullptr},
    {"mappanel", "MARKER_LS", KEY_DEFAULT},
    {"mappanel", "KEYBASEDMODE", KEY_DEFAULT},
    {"mappanel", "USERDEFINED_ACTIONS", "the info bubble offers the call and web page actions only"},
    {"mappanel", "F_M3DROUTE_FONT", nullptr},
    {"mappanel", "M3DROUTE_FLIGHT_SPEED", nullptr},
    {"mappanel", "R_M3DROUTE_DISPLAY", nullptr},
    {"mappanel", "R_M3DROUTE_BACKGROUNDCOL", nullptr},
    {"mappanel", "R_M3DROUTE_DISPLAYCOL", nullptr},
    {"mappanel", "F_M3DROUTE_POS_INDICATOR", nullptr},
    {"mappanel", "F_M3DROUTE_POS_INDICATOR_SMALL", nullptr},
    {"mappanel", "M3DROUTE_T_NOROUTE", nullptr},
    {"mappanel", "M3DROUTE_T_CALCULATING", nullptr},
    {"mappanel", "M3DROUTE_T_REMAINING", nullptr},
    {"mappanel", "M3DROUTE_NOGRAPH", "the strip draws the flight's heights"},
    {"mappanel", "M3DROUTE_STOP_NORESETS_VIEW", "a stopped flight shows the whole route"},
    {"mappanel", "M3DROUTE_POS_INDICATOR_IMG_URL", "the flight's place is marked with the first symbol of the symbol set"},
    // The toolbar's buttons.
    {"toolbar", "C_ZOOMIN", nullptr},
    {"toolbar", "C_ZOOMOUT", nullptr},
    {"toolbar", "C_BACK", nullptr},
    {"toolbar", "C_FORWARD", nullptr},
    {"toolbar", "C_PANMODE", nullptr},
    {"toolbar", "C_MYLOC", nullptr},
    {"toolbar", "C_GPSCON", nullptr},
    {"toolbar", "C_MODE3D", nullptr},
    {"toolbar", "C_ROCKET", OPTIONAL_CHILD},
    {"toolbar", "C_PLAYPAUSE", OPTIONAL_CHILD},
    // The result area.
    {"resultpanel", "C_BTN_GCRESULTS", nullptr},
    {"resultpanel", "C_BTN_BOOKMARKS", nullptr},
    {"resultpanel", "C_BTN_RTRESULTS", nullptr},
    {"resultpanel", "C_BTN_CLOSE", OPTIONAL_CHILD},
    // The dialogs' parts and texts.
    {"terms", "C_SCROLLPANE", nullptr},
    {"terms", "C_LABEL", nullptr},
    {"terms", "C_BTN_OK", nullptr},
    {"terms", "C_BTN_CANCEL", nullptr},
    {"terms", "T_LABEL_TEXT", nullptr},
    {"about", "C_LBL_MSG", nullptr},
    {"about", "T_ABOUT_", nullptr},
    {"about", "C_LBL_SID", nullptr},
    {"about", "C_LBL_SW_ID_VAL", nullptr},
    {"about", "C_LBL_VERSION", nullptr},
    {"about", "C_LOGO_", nullptr},
    {"about", "C_LBL_UPDATEINFO", nullptr},
    {"gc2input", "C_INP_CITY", nullptr},
    {"gc2input", "C_BTN_SEARCH", nullptr},
    {"gc2input", "C_BTN_CANCEL", nullptr},
    {"gc2input", "C_CBX_CTRY", nullptr},
    {"gc2input", "T_CTRY_IDS", nullptr},
    {"gc2input", "T_CTRY_ITEMS", nullptr},
    {"gc2input", "C_INP_DISTRICT", "the free-text search has no district field"},
    {"gc2result", "C_LIST_RESULTS", nullptr},
    {"gc2result", "C_BTN_START", nullptr},
    {"gc2result", "C_BTN_VIA", nullptr},
    {"gc2result", "C_BTN_DEST", nullptr},
    {"gc2result", "C_BTN_CALC", nullptr},
    {"gc2result", "HAS_MENU", nullptr},
    {"gc2result", "IMAGE_NAME", "the rows are drawn by their cells alone"},
    {"bmlist", "C_LIST_RESULTS", nullptr},
    {"bmlist", "C_BTN_ADD", nullptr},
    {"bmlist", "C_BTN_DEL", nullptr},
    {"bmlist", "HAS_MENU", nullptr},
    {"bmpos", "C_INP_NAME", nullptr},
    {"bmpos", "C_BTN_OK", nullptr},
    {"rtresult", "C_LBL_DIST", nullptr},
    {"rtresult", "C_LIST_RESULTS", nullptr},
    {"rtresult", "C_BTN_CLOSE", nullptr},
    {"rtresult", "AVERAGECHARWIDTH", nullptr},
    {"rtresult", "INTRO_TEXT", nullptr},
    {"rtresult", "TEXT", nullptr},
    {"rtresult", "LIST_RESULTS_ROWHEIGHT", nullptr},
    {"rtresult", "R_EMPTY_S0", nullptr},
    {"rtresult", "R_DIR_0_S0", nullptr},
    {"rtresult", "R_DIR_8_S0", nullptr},
    {"psinput", "C_CBX_LAYER", nullptr},
    {"psinput", "C_LBL_HEAD", nullptr},
    {"psinput", "C_LBL_INFO", nullptr},
    {"psinput", "C_BTN_SEARCH", nullptr},
    {"psinput", "T_HEADNAME_STD", nullptr},
    {"psinput", "T_INFOTEXT_STD", nullptr},
    {"psinput", "MAX_RESULTS", KEY_DEFAULT},
    {"settings", "C_CBX_LANG", nullptr},
    {"settings", "C_CBX_MAP", nullptr},
    {"settings", "C_CBX_CTRY", nullptr},
    {"settings", "C_CBX_SCALE", nullptr},
    {"settings", "C_CBX_RTOPTION", nullptr},
    {"settings", "C_BTN_OK", nullptr},
    {"settings", "C_BTN_CANCEL", nullptr},
    {"settings", "T_LANG_ISOCODES", nullptr},
    {"settings", "T_LANG_ITEMS", nullptr},
    {"settings", "T_MAP_IDS", nullptr},
    {"settings", "T_MAP_ITEMS", nullptr},
    {"settings", "T_CTRY_IDS", nullptr},
    {"settings", "T_CTRY_ITEMS", nullptr},
    {"settings", "T_SCALE_UNITS", nullptr},
    {"settings", "T_SCALE_ITEMS", nullptr},
    {"poigroups", "C_LIST_RESULTS", nullptr},
    {"poigroups", "C_BTN_OK", nullptr},
    {"poigroups", "C_BTN_CANCEL", nullptr},
    {"gpsselection", "C_LIST_DEVICES", nullptr},
    {"gpsselection", "C_BTN_SEARCH", nullptr},
    {"gpsselection", "C_BTN_CANCEL", nullptr},
    {"sendmessage", "C_LBL_TEXT", nullptr},
    {"sendmessage", "C_LBL_PHONE", nullptr},
    {"sendmessage", "C_INP_REPLY", nullptr},
    {"sendmessage", "C_BTN_REPLY", nullptr},
    {"sendmessage", "C_BTN_PHONE", nullptr},
    {"gpsstate", "C_LBL_TEXT", nullptr},
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The key=value entries of a property file.
std::map<std::string, std::string> entries(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// The staged default data set's skin file of a variant.
std::map<std::string, std::string> skin(const std::string& variant, const std::string& file)
{
    return entries(readFile(std::string(OSTREL_BINARY_DIR) + "/data/default/skins/" + variant + "/" + file +
                            ".all.prop"));
}

// The names the client's own code (the application and the pen client, not the keypad front-end that nothing makes)
// asks for, as "file key" like the table's rows: message boxes, dialogs by id, texts of the main panel.
std::set<std::string> namesTheCodeAsksFor()
{
    // Each rule looks at the statements that hold its call (a quick test before the pattern).
    struct Rule {
        const char* call;
        const char* file;
        const char* prefix;
        std::regex pattern;
    };
    const std::string name = "u\"([A-Z][A-Z0-9_]+)\"";
    const Rule rules[] = {
        {"showMsgBox(", "msgbox", "", std::regex("showMsgBox\\(.*?" + name)},
        {"showBox(u", "msgbox", "", std::regex("\\bshowBox\\(" + name)},
        {"showMessage(u", "msgbox", "", std::regex("showMessage\\(" + name)},
        {"UIMessage::open(", "msgbox", "", std::regex("UIMessage::open\\(.*?" + name)},
        {"takeMeThereFailed(u", "msgbox", "", std::regex("takeMeThereFailed\\(" + name)},
        {"MESSAGE_BOX =", "msgbox", "", std::regex("MESSAGE_BOX\\s*=\\s*" + name)},
        {"NOT_SAVED =", "msgbox", "", std::regex("NOT_SAVED\\s*=\\s*" + name)},
        {"skinId ?", "msgbox", "", std::regex("skinId \\? \\*skinId : String\\(" + name)},
        {"const String notice(", "msgbox", "", std::regex("const String notice\\(" + name)},
        // A web request's wait box, and its failure's box of the same name with "_ERROR" (added below).
        {"new UIHTTPRequest(", "msgbox", "", std::regex("UIHTTPRequest\\(.*?" + name)},
        {"createDlg(", "mappanel", "C_", std::regex("createDlg\\(.*?" + name)},
        {"createResultPanelDlg(", "mappanel", "C_", std::regex("createResultPanelDlg\\(.*?" + name)},
        {"DIALOG =", "mappanel", "C_", std::regex("DIALOG\\s*=\\s*" + name)},
        {"takeDialog(String(u", "mappanel", "C_", std::regex("takeDialog\\(String\\(" + name)},
        // Dialog ids chosen by kind: every name of the choice.
        {"const MCHAR* id =", "mappanel", "C_", std::regex(name)},
        {"getSkinText(String(u", "mappanel", "", std::regex("getSkinText\\(String\\(" + name)},
    };
    std::set<std::string> asked;
    for (const char* folder : {"src/app", "src/peloxmc"}) {
        const std::string dir = std::string(OSTREL_SOURCE_DIR) + "/" + folder;
        DIR* d = opendir(dir.c_str());
        EXPECT_NE(d, nullptr) << dir;
        while (dirent* e = d ? readdir(d) : nullptr) {
            const std::string file = e->d_name;
            const bool source = file.size() > 4 && (file.substr(file.size() - 4) == ".cpp" || file.back() == 'h');
            if (file.rfind("MKey", 0) == 0 || !source)
                continue;
            const std::string code = readFile(dir + "/" + file);
            for (size_t from = 0; from < code.size();) {
                const size_t end = std::min(code.find_first_of(";{}", from), code.size());
                const std::string statement = code.substr(from, end - from);
                from = end + 1;
                for (const Rule& rule : rules) {
                    if (statement.find(rule.call) == std::string::npos)
                        continue;
                    for (std::sregex_iterator m(statement.begin(), statement.end(), rule.pattern), last; m != last;
                         ++m) {
                        const std::string key = (*m)[1];
                        // The message box is a dialog of the main panel.
                        if (key == "MSGBOX")
                            continue;
                        asked.insert(std::string(rule.file) + " " + rule.prefix + key);
                        if (std::string(rule.call) == "new UIHTTPRequest(")
                            asked.insert(std::string(rule.file) + " " + key + "_ERROR");
                    }
                }
            }
        }
        if (d)
            closedir(d);
    }
    return asked;
}

// Each row's key is in both variants of the default skin, or, when the row says how the code does without it, in
// neither (so that the row stays true).
TEST(DefaultSkinKeysTest, TheDefaultSkinHoldsEveryKeyTheClientAsksFor)
{
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        for (const Asked& a : kAsked) {
            SCOPED_TRACE(std::string(a.file) + " " + a.key);
            const auto file = skin(variant, a.file);
            ASSERT_FALSE(file.empty()) << "no skin file";
            const auto at = file.find(a.key);
            if (a.absent) {
                EXPECT_EQ(at, file.end()) << "held now: the row should say so";
                continue;
            }
            ASSERT_NE(at, file.end()) << "missing";
            EXPECT_FALSE(at->second.empty());
        }
    }
}

// The message boxes, dialogs and texts the client's sources ask for by name are each a row of the table.
TEST(DefaultSkinKeysTest, EveryNameTheClientsCodeAsksForIsInTheTable)
{
    std::set<std::string> rows;
    for (const Asked& a : kAsked)
        rows.insert(std::string(a.file) + " " + a.key);
    const std::set<std::string> asked = namesTheCodeAsksFor();
    EXPECT_GT(asked.size(), 50u) << "the sources were read";
    for (const std::string& name : asked)
        EXPECT_TRUE(rows.count(name)) << name << ": asked for by the client's code, missing from the table (and "
                                      << "perhaps from the default skin)";
}

using DefaultSkinClientTest = DefaultClientFixture;

// Every message box of the default skin, in the running client on both screens (normal and high resolution): its
// text shows, it offers a button and lies on the screen, and Escape closes it.
TEST_F(DefaultSkinClientTest, EveryMessageBoxShowsItsTextAndAButtonAndCloses)
{
    stage();
    struct Screen {
        const char16_t* parameters;
        const char* variant;
        int width, height;
    } screens[] = {{NORMAL_SCREEN, "default", 480, 640}, {u"", "default.high", 480, 640}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.variant);
        // Over the question to connect that the start shows.
        startClient(screen.parameters);
        for (const auto& [key, value] : skin(screen.variant, "msgbox")) {
            if (value.find('|') == std::string::npos)
                continue;
            SCOPED_TRACE(key);
            UIMessage::open(panel, String(key.c_str()));
            auto* box = dynamic_cast<MPenMsgBox*>(panel->getTopDlg());
            ASSERT_NE(box, nullptr) << log();
            EXPECT_EQ(narrow(box->configKey), key);
            ASSERT_TRUE(box->message && box->message->lineCount() > 0);
            EXPECT_FALSE(narrow(box->message->lineAt(0)).empty());
            EXPECT_GT(box->buttons.size(), 0);
            int x = 0, y = 0;
            screenOrigin(box, x, y);
            EXPECT_TRUE(x >= 0 && y >= 0 && x + box->bounds.width <= screen.width &&
                        y + box->bounds.height <= screen.height)
                << x << "," << y << " " << box->bounds.width << "x" << box->bounds.height;
            press(27);
            EXPECT_NE(panel->getTopDlg(), box) << "closed by Escape";
        }
        endClient();
    }
}

// Every dialog the code opens by its id: each the default skin holds opens in the running client (the lists in the
// result area, the others over the map) and closes again; each it leaves out opens nothing, is logged, and leaves the
// client as it was.
TEST_F(DefaultSkinClientTest, EveryDialogOpensAndOneTheSkinLeavesOutIsLogged)
{
    stage();
    startConnected();
    UINoOpCommand owner(panel);
    for (const Asked& a : kAsked) {
        const std::string key = a.key;
        if (std::string(a.file) != "mappanel" || key.rfind("C_", 0) != 0)
            continue;
        const std::string id = key.substr(2);
        // The dialogs among the main panel's children: those the code opens by id.
        const bool dialog = id == "SPLASH" || id == "MSGBOX" || id.find("DLG") != std::string::npos ||
                            id.find("INPUT") != std::string::npos || id.find("RESULT") != std::string::npos ||
                            id == "BMLIST" || id == "BMPOSITION" || id == "GPSSELECTION" || id == "LCSELECT";
        if (!dialog)
            continue;
        SCOPED_TRACE(id);
        const bool listed = id == "BMLIST" || id == "GC2RESULT" || id == "RTRESULT";
        MWTComponent* opened = listed ? panel->createResultPanelDlg(&owner, String(id.c_str()))
                                      : panel->createDlg(&owner, String(id.c_str()));
        if (a.absent) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_NE(log().find("Unable to create following MPenDlg: " + id), std::string::npos);
            EXPECT_EQ(shown(), "<none>");
            continue;
        }
        ASSERT_NE(opened, nullptr) << log();
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(narrow(*opened->getName()), id);
        panel->closeDlg(opened, true);
        if (listed)
            panel->showResultPanel(false);
        pump();
        EXPECT_EQ(shown(), "<none>");
    }
}

} // namespace
