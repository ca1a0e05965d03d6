// The default data set's skin (scripts/skin): its entries fit its image strip in both variants, the ".high" variant
// is the normal one at twice the size, and its message box and toolbar come out on screen in the palette with
// legible text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mawt/Frame.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/Menu.h"
#include "peloxmc/MGpsState.h"
#include "peloxmc/WinGPSSelection.h"
#include "mwt/ClassFactory.h"
#include "peloxmc/MLocationTable.h"
#include "peloxmc/MPenLocationTable.h"
#include "peloxmc/MPenBookMarkDlg.h"
#include "peloxmc/MPenBookMarkPositionDlg.h"
#include "peloxmc/MPenInfoDlg.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/MMCSendMessageDlg.h"
#include "peloxmc/UICommand.h"
#include "support/DefaultDataSet.h"
#include "support/ScreenWindow.h"
#include "support/TempDir.h"
#include "support/WidgetGallery.h"

namespace {

// The palette's colours as the screen shows them.
constexpr uint32_t BAR = 0x1F4E79, ACCENT = 0xF28C28, SURFACE = 0xF4F6F8, MUTED = 0x9AA3AC, ROW_CHOSEN = 0xFBE1C6;

// Colours after the strip's reduction to a GIF palette and the screen's depth differ by a few steps.
bool near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 10)
            return false;
    return true;
}

std::string hex(uint32_t c)
{
    std::ostringstream out;
    out << std::hex << c;
    return out.str();
}

// The default data set, copied once for the whole test program.
const TempDir& dataSet()
{
    static TempDir* made = [] {
        TempDir* dir = new TempDir;
        EXPECT_TRUE(copyDefaultDataSet(dir->path()));
        return dir;
    }();
    return *made;
}

// A skin file by its name: the data set has dictionaries, so every property file is staged under its ".all" name.
std::string skinFile(const std::string& variant, const std::string& name)
{
    const size_t prop = name.rfind(".prop");
    const std::string staged = prop == std::string::npos ? name : name.substr(0, prop) + ".all.prop";
    return dataSet().read("skins/" + variant + "/" + staged);
}

// The key=value entries of a property file.
std::map<std::string, std::string> entries(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

std::vector<int> numbers(const std::string& text)
{
    std::vector<int> out;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(std::atoi(part.c_str()));
    return out;
}

// Whether a rectangle entry names a part of the strip (a surface or an image) rather than a place or a colour.
bool isStripPart(const std::string& key)
{
    if (key.rfind("R_", 0) != 0)
        return false;
    const size_t last = key.rfind('_');
    const std::string tail = key.substr(last + 1);
    for (const char* kind : {"S", "IS", "TILE"})
        if (tail.rfind(kind, 0) == 0 && tail.size() > std::string(kind).size() &&
            tail.find_first_not_of("0123456789", std::string(kind).size()) == std::string::npos)
            return true;
    return key == "R_EMPTY_S0" || key == "R_WINDOWICON";
}

const char* const kSkinFiles[] = {"mappanel",  "toolbar", "toolbar2", "resultpanel", "splash",   "msgbox",    "gc2input",
                                  "gc2result", "bmlist",  "bmpos",       "psinput",  "rtresult",  "settings",
                                  "poigroups", "layers",  "about",       "gpsstate", "gpsselection",
                                  "sendmessage", "help",    "terms",       "send",     "sendemail"};

TEST(DefaultSkinTest, EveryPartLiesInsideTheStripAndEveryNamedSkinFileExists)
{
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        const std::string gif = skinFile(variant, "skin.gif");
        ASSERT_GE(gif.size(), 10u);
        ASSERT_EQ("GIF89a", gif.substr(0, 6));
        const int width = (unsigned char)gif[6] | (unsigned char)gif[7] << 8;
        const int height = (unsigned char)gif[8] | (unsigned char)gif[9] << 8;
        for (const char* file : kSkinFiles) {
            SCOPED_TRACE(file);
            const auto skin = entries(skinFile(variant, std::string(file) + ".prop"));
            ASSERT_FALSE(skin.empty());
            for (const auto& [key, value] : skin) {
                if (isStripPart(key)) {
                    const std::vector<int> r = numbers(value);
                    ASSERT_EQ(4u, r.size()) << key;
                    EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] > 0 && r[3] > 0 && r[0] + r[2] <= width &&
                                r[1] + r[3] <= height)
                        << key << "=" << value << " outside " << width << "x" << height;
                }
                // A child with a skin of its own names a file beside this one.
                if (key.rfind("C_", 0) == 0) {
                    std::vector<std::string> parts;
                    std::istringstream in(value);
                    for (std::string part; std::getline(in, part, ',');)
                        parts.push_back(part);
                    ASSERT_EQ(6u, parts.size()) << key;
                    if (parts[2][0] != '#')
                        EXPECT_FALSE(skinFile(variant, parts[2] + ".prop").empty()) << key;
                }
            }
        }
    }
}

TEST(DefaultSkinTest, TheHighVariantIsTheNormalOneAtTwiceTheSize)
{
    for (const char* file : kSkinFiles) {
        SCOPED_TRACE(file);
        const auto normal = entries(skinFile("default", std::string(file) + ".prop"));
        const auto high = entries(skinFile("default.high", std::string(file) + ".prop"));
        ASSERT_EQ(normal.size(), high.size());
        for (const auto& [key, value] : normal) {
            ASSERT_TRUE(high.count(key)) << key;
            const std::string& other = high.at(key);
            // Strip parts, places and offsets (from the far edge too) double, while a -1 size ("as large as the
            // content") stays; in every other entry each number doubles or stays (a size, or a count or flag), and
            // words stay.
            const std::vector<int> a = numbers(value), b = numbers(other);
            ASSERT_EQ(a.size(), b.size()) << key;
            const bool sizes = key.rfind("R_", 0) == 0 && key.find("COL") == std::string::npos;
            std::istringstream words(value), otherWords(other);
            std::string word, otherWord;
            for (size_t i = 0; i < a.size(); ++i) {
                std::getline(words, word, ',');
                std::getline(otherWords, otherWord, ',');
                if (sizes)
                    EXPECT_EQ(a[i] == -1 ? a[i] : 2 * a[i], b[i]) << key;
                else if (key != "MRC_FALLBACK_ICON" && word != otherWord)
                    EXPECT_EQ(std::to_string(2 * a[i]), otherWord) << key << ": " << word;
            }
        }
    }
}

// The parts ("," between them) of the menu entry named key ("!key") in the menu text, or none.
std::vector<std::string> menuEntry(const std::string& menu, const std::string& key)
{
    std::istringstream entries(menu);
    for (std::string entry; std::getline(entries, entry, '|');) {
        std::vector<std::string> parts;
        std::istringstream in(entry);
        for (std::string part; std::getline(in, part, ',');)
            parts.push_back(part);
        for (const std::string& part : parts)
            if (part == "!" + key)
                return parts;
    }
    return {};
}

// The main menu has the import of the account's addresses and opens the position and navigation entries as a
// submenu; those that stay on until chosen again carry the tick as their mark, the others the empty mark of the
// entry's template, of the tick's size. The hidden 3-D route control, whose font the turn text takes, is made with
// the panel.
TEST(DefaultSkinTest, ThePositionAndNavigationEntriesAreASubmenuOfTheMainMenu)
{
    struct Row {
        const char* menu;
        const char* key;
        bool tick;
    };
    const Row rows[] = {{"MAIN", "MYPELOX_IMPORT", false},   {"POSITION", "MYLOC_GPS", true},
                        {"POSITION", "MYLOC_RIL", false},    {"POSITION", "GPS_TRACK_ME", true},
                        {"POSITION", "NAV_START", true},     {"POSITION", "NAV_SIMULATE", true},
                        {"POSITION", "TAKE_ME_THERE", true}, {"POSITION", "POI_SEARCH_ME", false},
                        {"POSITION", "GPS_DISCONNECT", false}};
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        const auto skin = entries(skinFile(variant, "mappanel.prop"));
        ASSERT_TRUE(skin.count("MAIN") && skin.count("POSITION"));
        EXPECT_NE(std::string::npos, ("|" + skin.at("MAIN") + "|").find(",#POSITION|")) << "the submenu's entry";
        for (const Row& row : rows) {
            SCOPED_TRACE(row.key);
            const std::vector<std::string> parts = menuEntry(skin.at(row.menu), row.key);
            ASSERT_FALSE(parts.empty()) << "in " << row.menu;
            EXPECT_FALSE(parts[0].empty() || parts[0].find('_') != std::string::npos) << "plain words: " << parts[0];
            EXPECT_EQ(row.tick, std::find(parts.begin(), parts.end(), "TICK") != parts.end());
        }
        ASSERT_EQ(0u, skin.at("MITEM_ARGS").rfind("NOMARK,", 0));
        ASSERT_TRUE(skin.count("R_TICK_S0") && skin.count("R_NOMARK_S0"));
        const std::vector<int> tick = numbers(skin.at("R_TICK_S0")), empty = numbers(skin.at("R_NOMARK_S0"));
        EXPECT_EQ(tick[2], empty[2]);
        EXPECT_EQ(tick[3], empty[3]);
        EXPECT_NE(std::string::npos, ("," + skin.at("PRELOAD") + ",").find(",M3DROUTE,"));
        EXPECT_EQ(1u, skin.count("F_M3DROUTE_FONT"));
    }
}

// The main menu's "Send route" submenu, beside the route's description, sends the route to a contact by SMS and by
// e-mail, in plain words and without a tick.
TEST(DefaultSkinTest, TheRouteIsSentToAContactFromASubmenuOfTheMainMenu)
{
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        const auto skin = entries(skinFile(variant, "mappanel.prop"));
        ASSERT_TRUE(skin.count("MAIN") && skin.count("SENDROUTE"));
        EXPECT_NE(std::string::npos, skin.at("MAIN").find("!RT_SHOW_DESCRIPTION|Send route,#SENDROUTE|"));
        for (const char* key : {"RT_SMS_SEND_CONTACT", "RT_EMAIL_SEND_CONTACT"}) {
            SCOPED_TRACE(key);
            const std::vector<std::string> parts = menuEntry(skin.at("SENDROUTE"), key);
            ASSERT_EQ(2u, parts.size());
            EXPECT_FALSE(parts[0].empty() || parts[0].find('_') != std::string::npos) << "plain words: " << parts[0];
        }
    }
}

// My places and the places found bring menus of their own, in plain words: their lists ask for them, and each entry
// is one of the commands that act on the list's chosen place or on the list.
TEST(DefaultSkinTest, TheListsOfMyPlacesAndOfThePlacesFoundBringTheirOwnMenus)
{
    const struct {
        const char* list;
        const char* menu;
        std::vector<const char*> keys;
    } rows[] = {
        {"bmlist.prop", "BOOKMARKS", {"BM_REMOVE_LOCATION", "RT_START_ROUTING", "RT_CLEAR_ROUTE"}},
        {"gc2result.prop",
         "LOCRESULTMENU",
         {"RT_SET_START", "RT_SET_DEST", "RT_START_ROUTING", "BM_STORE_LOCATION", "GC_SEARCH_CLEAR"}},
    };
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        const auto skin = entries(skinFile(variant, "mappanel.prop"));
        for (const auto& row : rows) {
            SCOPED_TRACE(row.menu);
            EXPECT_EQ(1u, entries(skinFile(variant, row.list)).count("HAS_MENU")) << row.list;
            ASSERT_EQ(1u, skin.count(row.menu));
            for (const char* key : row.keys) {
                const std::vector<std::string> parts = menuEntry(skin.at(row.menu), key);
                ASSERT_FALSE(parts.empty()) << key;
                EXPECT_FALSE(parts[0].empty() || parts[0].find('_') != std::string::npos) << "plain words: " << parts[0];
            }
            EXPECT_EQ(row.keys.size(), size_t(std::count(skin.at(row.menu).begin(), skin.at(row.menu).end(), '!')))
                << "no other entry";
        }
    }
}

// The toolbar holds the GPS button, made hidden for want of room: the menu's "Where am I (GPS)" keeps in it whether
// the GPS is on for one position, which the first position then switches off again.
TEST(DefaultSkinTest, TheToolbarHoldsTheGpsButtonHidden)
{
    for (const char* variant : {"default", "default.high"}) {
        SCOPED_TRACE(variant);
        const auto bar = entries(skinFile(variant, "toolbar.prop"));
        ASSERT_TRUE(bar.count("C_GPSCON"));
        EXPECT_EQ(0u, bar.at("C_GPSCON").rfind("mwt,Button,", 0));
        ASSERT_TRUE(bar.count("PRELOAD"));
        EXPECT_NE(std::string::npos, ("," + bar.at("PRELOAD") + ",").find(",GPSCON,"));
        EXPECT_EQ(std::string::npos, ("," + bar.at("PRESHOW") + ",").find(",GPSCON,"));
    }
}

class NoCommand : public UICommand {
public:
    NoCommand() : UICommand(nullptr) {}
    int handleEvent(int, MWORD, MWTComponent*) override { return 1; }
};

// The ".high" skin (the one a 192 dpi screen takes) in the program folder's skin folder, a host widget with the main
// panel's skin over the whole screen, as the dialogs' parent.
class DefaultSkinScreenTest : public WidgetGalleryTest {
protected:
    void SetUp() override
    {
        WidgetGalleryTest::SetUp();
        for (const char* file : kSkinFiles)
            root.write(std::string("app/skin/") + file + ".prop", skinFile(variant(), std::string(file) + ".prop"));
        root.write("app/skin/skin.gif", skinFile(variant(), "skin.gif"));
        // The whole 480 x 640 screen, as the client's frame has it.
        Frame* frame = static_cast<Frame*>(app->frame);
        frame->setBounds(0, 0, 480, 640);
        Rectangle client;
        frame->getClientBounds(client);
        panel->setBounds(client.x, client.y, client.width, client.height);
        panel->lock();
        gallery->setVisible(false);
        host = new MWTComponent;
        top->createdChildren.addElement(host);
        host->setLayer(1);
        host->setHAnchor(3);
        host->setVAnchor(3);
        String skin(u"mappanel");
        host->initSkin(top, &skin);
        top->addChild(host, -1);
        host->setVisible(true);
        panel->unlock();
    }
    // A widget of class T with the skin name, made as the panel makes its children, shown over the host.
    template <class T> T* add(const char16_t* skinName, int layer)
    {
        panel->lock();
        T* w = new T;
        top->createdChildren.addElement(w);
        w->setLayer(layer);
        String skin(skinName);
        w->initSkin(host, &skin);
        host->addChild(w, -1);
        panel->unlock();
        return w;
    }
    // The message box set up for the message of key, shown over the host.
    void showBox(const char16_t* key, MPenMsgBox*& box)
    {
        box = add<MPenMsgBox>(u"msgbox", 3);
        box->ui = &command;
        String message(key);
        Event record(box, MPenMsgBox::EVENT_CONFIGURE, nullptr);
        panel->lock();
        const int taken = box->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, host, 0, 0, true, &message, &record);
        box->setVisible(true);
        panel->unlock();
        ASSERT_EQ(1, taken);
        show();
    }
    // How many pixels of w's rectangle (in w's coordinates) are near the colour.
    int count(MWTComponent* w, int x0, int y0, int width, int height, uint32_t colour)
    {
        int n = 0;
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                n += near(colourAt(w, x, y), colour);
        return n;
    }
    // How many pixels are dark enough to be text.
    int dark(MWTComponent* w)
    {
        int n = 0;
        for (int y = 0; y < w->bounds.height; ++y)
            for (int x = 0; x < w->bounds.width; ++x) {
                const uint32_t c = colourAt(w, x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    }
    struct ButtonLook {
        const char16_t* name;
        uint32_t fill;
    };
    // Each toolbar button shown 52 wide with its fill beside the icon and the icon's white strokes in the middle.
    void expectButtons(MWTComponent* bar, std::initializer_list<ButtonLook> looks)
    {
        for (const ButtonLook& k : looks) {
            SCOPED_TRACE(std::string(k.name, k.name + std::char_traits<char16_t>::length(k.name)).c_str());
            MWTComponent* button = bar->findChild(String(k.name));
            ASSERT_NE(nullptr, button);
            ASSERT_TRUE(button->isVisible());
            EXPECT_EQ(52, button->bounds.width);
            EXPECT_TRUE(near(k.fill, colourAt(button, 6, 26))) << hex(colourAt(button, 6, 26));
            EXPECT_GT(count(button, 8, 8, 36, 36, WHITE), 40);
        }
    }

    // The skin variant staged.
    virtual std::string variant() { return "default.high"; }

    MWTComponent* host = nullptr;
    NoCommand command;
};

TEST_F(DefaultSkinScreenTest, MessageBoxShowsLegibleTextAndButtonsInThePalette)
{
    MPenMsgBox* box = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBox(u"RESTART_APP", box));
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_SKIN_PNG", root.file("default-skin-msgbox.png")));

    // The box: its frame in the bar's blue, its surface light.
    ASSERT_GT(box->bounds.width, 100);
    EXPECT_TRUE(near(BAR, colourAt(box, 0, box->bounds.height / 2))) << hex(colourAt(box, 0, box->bounds.height / 2));
    EXPECT_TRUE(near(SURFACE, colourAt(box, 6, box->bounds.height / 2)));

    // The text at 22 pixels: a line as high as that, with dark glyphs in it.
    Label* text = box->message;
    ASSERT_NE(nullptr, text);
    EXPECT_GE(text->bounds.height, 22);
    EXPECT_GT(dark(text), 200);

    // Both buttons with their white words on them: the default one, which has the focus, in orange, the other blue.
    struct Case {
        const char16_t* name;
        uint32_t fill;
    };
    for (const Case& k : {Case{u"BTN_YES", ACCENT}, Case{u"BTN_NO", BAR}}) {
        MWTComponent* button = box->findChild(String(k.name));
        ASSERT_NE(nullptr, button);
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(near(k.fill, colourAt(button, 6, button->bounds.height / 2)));
        EXPECT_GT(count(button, 0, 0, button->bounds.width, button->bounds.height, WHITE), 20);
    }
}

// The route computation's waiting box: its words and the Cancel button, the only one.
TEST_F(DefaultSkinScreenTest, TheRouteComputationsBoxShowsItsWordsAndCancel)
{
    MPenMsgBox* box = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBox(u"COMPUTE_ROUTE", box));
    ASSERT_NO_FATAL_FAILURE(
        screenwindow::savePng("OSTREL_DEFAULT_SKIN_PNG", root.file("default-skin-compute-route.png")));
    ASSERT_NE(nullptr, box->message);
    ASSERT_EQ(1, box->message->lineCount());
    EXPECT_EQ(u"Computing the route...", std::u16string(box->message->lineAt(0).c_str()));
    EXPECT_GT(dark(box->message), 200) << "the words";
    MWTComponent* cancel = box->findChild(String(u"BTN_CANCEL"));
    ASSERT_NE(nullptr, cancel);
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_TRUE(near(ACCENT, colourAt(cancel, 6, cancel->bounds.height / 2))) << "the default button";
    EXPECT_GT(count(cancel, 0, 0, cancel->bounds.width, cancel->bounds.height, WHITE), 20) << "its word";
    for (const char16_t* other : {u"BTN_OK", u"BTN_YES", u"BTN_NO"}) {
        MWTComponent* button = box->findChild(String(other));
        EXPECT_TRUE(!button || !button->isVisible());
    }
}

TEST_F(DefaultSkinScreenTest, ToolbarButtonsShowTheirIconsAndTheChosenOneInOrange)
{
    MWTComponent* bar = add<MWTComponent>(u"toolbar", 2);
    panel->lock();
    bar->home.set(0, 0, 480, 60);
    bar->setVisible(true);
    MWTComponent* pan = bar->findChild(String(u"PANMODE"));
    ASSERT_NE(nullptr, pan);
    pan->flags |= MWTComponent::SELECTED;
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_TOOLBAR_PNG", root.file("default-skin-toolbar.png")));

    expectButtons(bar, {{u"ZOOMIN", BAR}, {u"ZOOMOUT", BAR}, {u"BACK", BAR}, {u"FORWARD", BAR}, {u"PANMODE", ACCENT},
                        {u"MYLOC", BAR}, {u"MODE3D", BAR}, {u"NEXTTOOL", BAR}});
    // "+" has its crossing in the middle, "-" none above it.
    EXPECT_TRUE(near(WHITE, colourAt(bar->findChild(String(u"ZOOMIN")), 26, 18)));
    EXPECT_TRUE(near(BAR, colourAt(bar->findChild(String(u"ZOOMOUT")), 26, 18)));
}

// The second toolbar: a button enabled in blue, the chosen one in orange, one that cannot act greyed.
TEST_F(DefaultSkinScreenTest, SecondToolbarShowsEnabledChosenAndGreyedButtons)
{
    MWTComponent* bar = add<MWTComponent>(u"toolbar2", 2);
    panel->lock();
    bar->home.set(0, 0, 480, 60);
    bar->setVisible(true);
    MWTComponent* results = bar->findChild(String(u"RESULTLIST"));
    MWTComponent* navigation = bar->findChild(String(u"GPSNAV"));
    ASSERT_NE(nullptr, results);
    ASSERT_NE(nullptr, navigation);
    results->flags |= MWTComponent::SELECTED;
    navigation->setDisabled(true);
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_TOOLBAR2_PNG", root.file("default-skin-toolbar2.png")));

    expectButtons(bar, {{u"NEXTTOOL", BAR}, {u"RESULTLIST", ACCENT}, {u"BTN_START", BAR}, {u"BTN_DEST", BAR},
                        {u"BTN_CALC", BAR}, {u"GPSNAV", MUTED}, {u"IMAGE", BAR}, {u"HOME", BAR}});
}

TEST_F(DefaultSkinScreenTest, AddressSearchShowsItsFieldsAndButtonsOnTheFramedSurface)
{
    // Its own panel class comes with the client; the form is the skin's own widgets.
    MWTComponent* form = add<MWTComponent>(u"gc2input", 3);
    panel->lock();
    form->home.set(8, 8, 464, 560);
    form->setVisible(true);
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_SEARCH_PNG", root.file("default-skin-search.png")));

    EXPECT_TRUE(near(BAR, colourAt(form, 0, 280)));
    EXPECT_TRUE(near(SURFACE, colourAt(form, 6, 280)));
    for (const char16_t* name : {u"LBL_HEAD", u"LBL_STREET", u"LBL_CTRY"}) {
        MWTComponent* label = form->findChild(String(name));
        ASSERT_NE(nullptr, label);
        EXPECT_TRUE(label->isVisible());
        EXPECT_GE(label->bounds.height, 22);
        EXPECT_GT(dark(label), 100);
    }
    // The one text field: white inside a grey line, as wide as the form less its margins.
    MWTComponent* input = form->findChild(String(u"INP_CITY"));
    ASSERT_NE(nullptr, input);
    EXPECT_EQ(464 - 32, input->bounds.width);
    EXPECT_TRUE(near(WHITE, colourAt(input, input->bounds.width / 2, input->bounds.height / 2)));
    EXPECT_FALSE(near(WHITE, colourAt(input, input->bounds.width / 2, 0)));
    // The free-text panel searches for what its "INP_CITY" field holds: that is the field the street and number go
    // into, right under their label, and the form has no other text field whose words would go nowhere.
    MWTComponent* streetLabel = form->findChild(String(u"LBL_STREET"));
    const int below = input->bounds.y - (streetLabel->bounds.y + streetLabel->bounds.height);
    EXPECT_GE(below, 0);
    EXPECT_LT(below, 16);
    for (const char16_t* name : {u"INP_STREET", u"INP_DISTRICT", u"INP_PROVINCE"})
        EXPECT_EQ(nullptr, form->findChild(String(name)));
    MWTComponent* search = form->findChild(String(u"BTN_SEARCH"));
    ASSERT_NE(nullptr, search);
    EXPECT_TRUE(near(BAR, colourAt(search, 6, search->bounds.height / 2)));
    EXPECT_GT(count(search, 0, 0, search->bounds.width, search->bounds.height, WHITE), 20);
}

// The About page of the data set (no "logo" parameter: the empty suffix): the logo, the name, the message and the
// version in legible text on the framed surface.
TEST_F(DefaultSkinScreenTest, AboutPageShowsTheLogoAndLegibleLines)
{
    MPenInfoDlg* page = add<MPenInfoDlg>(u"about", 3);
    panel->lock();
    page->home.set(8, 8, 464, 488);
    page->setVisible(true);
    page->showPage(String());
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_ABOUT_PNG", root.file("default-skin-about.png")));

    EXPECT_TRUE(near(BAR, colourAt(page, 0, 300)));
    EXPECT_TRUE(near(SURFACE, colourAt(page, 6, 300)));
    MWTComponent* logo = page->findChild(String(u"LOGO_"));
    ASSERT_NE(nullptr, logo);
    EXPECT_TRUE(logo->isVisible());
    // The logo's round blue field at its left, the orange pin in its middle.
    EXPECT_TRUE(near(BAR, colourAt(logo, 20, logo->bounds.height / 2)));
    EXPECT_TRUE(near(ACCENT, colourAt(logo, logo->bounds.width / 2 - 30, logo->bounds.height / 2 - 16)));
    for (const char16_t* name : {u"LBL_TITLE", u"LBL_MSG", u"LBL_VERSION", u"LBL_SID"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        MWTComponent* label = page->findChild(String(name));
        ASSERT_NE(nullptr, label);
        EXPECT_TRUE(label->isVisible());
        EXPECT_GE(label->bounds.height, 22);
        EXPECT_GT(dark(label), 60);
        // Centred on the page.
        EXPECT_NEAR(page->bounds.width / 2, label->bounds.x + label->bounds.width / 2, 2);
    }
}

// The name a place is kept under: the heading, the name in the white field, OK in the bar's blue while there is
// a name and greyed while there is none.
TEST_F(DefaultSkinScreenTest, BookmarkNameDialogShowsTheNameAndOKOnlyForOne)
{
    MPenBookMarkPositionDlg* dlg = add<MPenBookMarkPositionDlg>(u"bmpos", 3);
    dlg->ui = &command;
    panel->lock();
    dlg->home.set(8, 8, 464, 192);
    dlg->setVisible(true);
    dlg->activate();
    dlg->setName(String(u"Harbour"));
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_BMPOS_PNG", root.file("default-skin-bmpos.png")));

    EXPECT_TRUE(near(BAR, colourAt(dlg, 0, 96)));
    EXPECT_TRUE(near(SURFACE, colourAt(dlg, 6, 96)));
    MWTComponent* head = dlg->findChild(String(u"LBL_HEAD"));
    ASSERT_NE(nullptr, head);
    EXPECT_GT(dark(head), 100);
    MWTComponent* field = dlg->findChild(String(u"INP_NAME"));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(464 - 32, field->bounds.width);
    EXPECT_GT(dark(field), 60) << "the name in the field";
    EXPECT_TRUE(near(WHITE, colourAt(field, field->bounds.width - 8, field->bounds.height / 2)));
    MWTComponent* ok = dlg->findChild(String(u"BTN_OK"));
    ASSERT_NE(nullptr, ok);
    ASSERT_TRUE(ok->isVisible());
    EXPECT_TRUE(near(BAR, colourAt(ok, 6, ok->bounds.height / 2))) << hex(colourAt(ok, 6, ok->bounds.height / 2));
    EXPECT_GT(count(ok, 0, 0, ok->bounds.width, ok->bounds.height, WHITE), 20);

    panel->lock();
    dlg->setName(String());
    panel->unlock();
    show();
    EXPECT_TRUE(near(MUTED, colourAt(ok, 6, ok->bounds.height / 2))) << hex(colourAt(ok, 6, ok->bounds.height / 2));
}

// The tracking service's text message: the text and the phone line in dark words on the surface, the empty reply
// field white, the call button in the bar's blue while a number is shown and greyed while none is.
TEST_F(DefaultSkinScreenTest, TrackingMessageShowsTheTextThePhoneLineAndTheCallOnlyWithANumber)
{
    MMCSendMessageDlg* dlg = add<MMCSendMessageDlg>(u"sendmessage", 3);
    dlg->ui = &command;
    panel->lock();
    dlg->home.set(8, 8, 464, 560);
    dlg->setVisible(true);
    dlg->showMessage(String(u"m1"), String(u"s1"), String(u"Meet me at the station entrance at six"),
                     String(u"+27 21 555 0100"));
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(
        screenwindow::savePng("OSTREL_DEFAULT_SENDMESSAGE_PNG", root.file("default-skin-sendmessage.png")));
    for (MWTComponent* label :
         {static_cast<MWTComponent*>(dlg->textLabel), static_cast<MWTComponent*>(dlg->phoneLabel)}) {
        ASSERT_NE(nullptr, label);
        EXPECT_GT(dark(label), 100);
    }
    MWTComponent* field = dlg->replyField;
    ASSERT_NE(nullptr, field);
    EXPECT_TRUE(near(WHITE, colourAt(field, field->bounds.width / 2, field->bounds.height / 2)));
    MWTComponent* call = dlg->phoneButton;
    ASSERT_NE(nullptr, call);
    ASSERT_TRUE(call->isVisible());
    const int middle = call->bounds.height / 2;
    EXPECT_TRUE(near(BAR, colourAt(call, 6, middle))) << hex(colourAt(call, 6, middle));
    EXPECT_GT(count(call, 0, 0, call->bounds.width, call->bounds.height, WHITE), 20);

    panel->lock();
    dlg->showMessage(String(u"m2"), String(u"s1"), String(u"No number"), String());
    panel->unlock();
    show();
    EXPECT_TRUE(near(MUTED, colourAt(call, 6, middle))) << hex(colourAt(call, 6, middle));
}

// The GPS status line: white words on the blue bar.
TEST_F(DefaultSkinScreenTest, GpsStatusLineShowsWhiteWordsOnTheBar)
{
    MGpsState* line = add<MGpsState>(u"gpsstate", 2);
    panel->lock();
    line->home.set(8, 8, 464, 36);
    line->setQuality(3);
    line->setVisible(true);
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_GPSSTATE_PNG", root.file("default-gpsstate.png")));
    EXPECT_TRUE(near(BAR, colourAt(line, line->bounds.width - 4, line->bounds.height / 2)))
        << hex(colourAt(line, line->bounds.width - 4, line->bounds.height / 2));
    EXPECT_GT(count(line, 0, 0, line->bounds.width, line->bounds.height, WHITE), 60) << "the words";
}

// My places in both variants of the default look: per row the icon of a place kept from the account, the name and
// the distance in three columns, each row three lines high; the chosen row in its colour.
class TableFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        return className.endsWith(u".MPenLocationTable") ? new MPenLocationTable : nullptr;
    }
};

class DefaultSkinTableTest : public DefaultSkinScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DefaultSkinScreenTest::SetUp();
        app->registerFactory(&tables, true);
    }
    void TearDown() override
    {
        app->registerFactory(&tables, false);
        DefaultSkinScreenTest::TearDown();
    }
    std::string variant() override { return GetParam(); }

    TableFactory tables;
};

TEST_P(DefaultSkinTableTest, MyPlacesShowIconNameAndDistanceInColumns)
{
    const int s = std::string(GetParam()) == "default.high" ? 2 : 1;
    MPenBookMarkDlg* dlg = add<MPenBookMarkDlg>(u"bmlist", 3);
    dlg->ui = &command;
    MLocationTable* table = dlg->getTable();
    ASSERT_NE(nullptr, table);
    const String imported(u"MYPELOX_BOOKMARK_S0");
    panel->lock();
    dlg->home.set(4, 4, 232 * s, 160 * s);
    dlg->setVisible(true);
    table->removeAllRows();
    table->setColumnWidths(MPenBookMarkDlg::imageColumnWidth(dlg), -1);
    table->addRow(String(u"Harbour"), String(u"350"), -1, -1, &imported, nullptr);
    table->addRow(String(u"Mill"), String(u"1200"), -1, -1, nullptr, nullptr);
    table->select(0, MLocationTable::MODE_SILENT, false);
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_BMLIST_PNG", root.file("default-bmlist.png")));
    const int row = table->getRowsHeight(0, 0, 1);
    EXPECT_EQ(3 * 13 * s, row) << "three lines of the skin's line height";
    const int icons = table->getColumnWidth(0), distances = table->getColumnWidth(2);
    EXPECT_EQ(24 * s, icons);
    EXPECT_EQ(32 * s + 20, distances);
    EXPECT_GT(count(table, 0, 0, icons, row, ACCENT), 20 * s * s) << "the account's star";
    EXPECT_EQ(0, count(table, 0, row, icons, row, ACCENT)) << "none for a place of the device";
    EXPECT_TRUE(near(ROW_CHOSEN, colourAt(table, icons + 2, row - 3))) << "the chosen row";
    EXPECT_TRUE(near(WHITE, colourAt(table, icons + 2, 2 * row - 3))) << "the other row";
    auto darkIn = [&](int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t c = colourAt(table, x, y);
                n += (c >> 16 & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    const int distanceX = table->bounds.width - distances;
    EXPECT_GT(darkIn(icons, 0, distanceX - icons, row), 10 * s) << "the name";
    EXPECT_GT(darkIn(distanceX, 0, distances, row), 10 * s) << "the distance";
    EXPECT_EQ(0, darkIn(0, 0, icons, row)) << "no words in the icon column";
}

INSTANTIATE_TEST_SUITE_P(Variants, DefaultSkinTableTest, ::testing::Values("default", "default.high"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "default" ? std::string("Normal") : std::string("High");
                         });

// The GPS receivers' list on the framed surface: the names in dark words, the chosen row in its colour, and the
// connect and cancel buttons with their white words.
TEST_F(DefaultSkinScreenTest, GpsSelectionShowsTheNamesAndTheChosenRow)
{
    WinGPSSelection* dlg = add<WinGPSSelection>(u"gpsselection", 3);
    dlg->ui = &command;
    const MCHAR* names[] = {u"COM1", u"COM4", u"dummy", nullptr};
    panel->lock();
    dlg->home.set(8, 8, 464, 400);
    dlg->fill(const_cast<MCHAR**>(names));
    ASSERT_NE(nullptr, dlg->getList());
    dlg->getList()->select(1, 0, false);
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(
        screenwindow::savePng("OSTREL_DEFAULT_GPSSELECTION_PNG", root.file("default-gpsselection.png")));
    EXPECT_TRUE(near(BAR, colourAt(dlg, 0, 200)));
    EXPECT_TRUE(near(SURFACE, colourAt(dlg, 6, 200)));
    List* list = dlg->getList();
    ASSERT_EQ(3, list->getRowCount());
    const int row = list->rowHeight;
    ASSERT_GT(row, 0);
    EXPECT_TRUE(near(WHITE, colourAt(list, list->bounds.width - 8, row / 2))) << hex(colourAt(list, list->bounds.width - 8, row / 2));
    EXPECT_TRUE(near(ROW_CHOSEN, colourAt(list, list->bounds.width - 8, row + row / 2)))
        << hex(colourAt(list, list->bounds.width - 8, row + row / 2));
    EXPECT_GT(dark(list), 100) << "the names";
    for (const char16_t* name : {u"BTN_SEARCH", u"BTN_CANCEL"}) {
        MWTComponent* button = dlg->findChild(String(name));
        ASSERT_NE(nullptr, button);
        ASSERT_TRUE(button->isVisible());
        EXPECT_GT(count(button, 0, 0, button->bounds.width, button->bounds.height, WHITE), 20);
    }
}

// The main menu opened, its position entry tapped: the entry stays chosen with its words dark, and the submenu shows
// each entry in dark words; the tick of the
// entry that is on (simulate) shows in orange left of its words, and neither an entry that is off nor one without
// on and off (its empty mark shown) shows any.
TEST_F(DefaultSkinScreenTest, ThePositionSubmenuShowsTheTickOfTheEntryThatIsOn)
{
    panel->lock();
    auto* menu = dynamic_cast<Menu*>(host->findCreatedChild(String(u"MENU"), true));
    ASSERT_NE(nullptr, menu);
    menu->setMenu(String(u"MAIN"), host);
    menu->show(host, 8, 8);
    MWTComponent* opener = nullptr;
    for (int i = 0; i < menu->children.size() && !opener; ++i) {
        auto* item = dynamic_cast<LIButton*>(static_cast<MWTComponent*>(menu->children.elementAt(i)));
        if (item && item->label && item->label->lineCount() > 0 &&
            item->label->lineAt(0).equals(u"Where am I and navigation"))
            opener = item;
    }
    ASSERT_NE(nullptr, opener);
    panel->unlock();
    show();
    stylus(plat::InputEvent::STYLUS_DOWN, opener, 10, opener->bounds.height / 2);
    stylus(plat::InputEvent::STYLUS_UP, opener, 10, opener->bounds.height / 2);
    panel->lock();
    Menu* sub = menu->openSubmenu;
    ASSERT_NE(nullptr, sub) << "the submenu opens";
    ASSERT_TRUE(sub->isVisible());
    struct Row {
        const char16_t* key;
        bool shown;
        bool orange;
    };
    const Row rows[] = {{u"NAV_SIMULATE", true, true}, {u"MYLOC_GPS", false, false}, {u"GPS_TRACK_ME", false, false},
                        {u"MYLOC_RIL", true, false}};
    // The marks of the entries not in the rows hidden, as the panel starts them.
    for (int i = 0; i < sub->children.size(); ++i)
        if (auto* item = dynamic_cast<LIButton*>(static_cast<MWTComponent*>(sub->children.elementAt(i))); item && item->image)
            item->image->setVisible(false);
    for (const Row& row : rows) {
        auto* item = dynamic_cast<LIButton*>(sub->findItem(String(row.key)));
        ASSERT_NE(nullptr, item);
        ASSERT_NE(nullptr, item->image);
        item->image->setVisible(row.shown);
    }
    panel->unlock();
    show();
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_DEFAULT_POSITIONMENU_PNG", root.file("default-position.png")));
    EXPECT_TRUE(near(ROW_CHOSEN, colourAt(opener, 4, opener->bounds.height / 2)));
    EXPECT_GT(dark(opener), 20) << "the opening entry's words";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key, row.key + std::char_traits<char16_t>::length(row.key)));
        auto* item = dynamic_cast<LIButton*>(sub->findItem(String(row.key)));
        const int markRight = item->label->bounds.x;
        const int orange = count(item, 0, 0, markRight, item->bounds.height, ACCENT);
        if (row.orange)
            EXPECT_GT(orange, 10) << "the tick";
        else
            EXPECT_EQ(0, orange) << "no tick";
        EXPECT_GT(dark(item), 20) << "the words";
    }
}

} // namespace
