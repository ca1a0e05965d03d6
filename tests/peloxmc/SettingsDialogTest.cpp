// The settings dialog and its command, headless: the combo boxes filled from the skin's paired lists with what the
// installation offers and the stored values selected, a second opening, the session identifier field, and applying
// by injected taps and keys: config.txt written, the restart question in the pen message box, the restart.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mawt/Event.h"
#include "mbase/Properties.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/TextField.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/RestartPanel.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/UISettings.h"
#include "platform/display/InputEvent.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"
#include "support/ByteStrings.h"
#include "support/ScreenWindow.h"
#include "CommandPanelFixture.h"

namespace {

// The combo boxes share one pop-up list and field declaration; rows are 20 pixels high.
const char* const SETTINGS_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\n"
    "C_POP=mwt,List,#none,0,0,3\nR_POP=0,0,0,0\nPOP_ARGS=PBODY,none,none,none,none,none,none\n"
    "POP_LIST_ARGS=CELL,CELL,none,20\nC_PBODY=mwt,TablePanel,#none,5,5,1\nR_PBODY=0,0,0,0\n"
    "C_CELL=mwt,LIButton,#none,0,0,2\nR_CELL=0,0,0,0\nCELL_ARGS=none,none,row\nCELL_LIPOS=0,0,0,0,0,0,2,2,0,0\n"
    "C_FIELD=mwt,LIButton,#none,0,0,1\nR_FIELD=0,0,200,20\nFIELD_ARGS=none,none,x\n"
    "FIELD_LIPOS=0,1,2,0,0,1,22,0,0,0\n"
    "C_CBX_LANG=mwt,ComboBox,#none,0,0,1\nR_CBX_LANG=10,10,200,20\nCBX_LANG_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_MAP=mwt,ComboBox,#none,0,0,1\nR_CBX_MAP=10,40,200,20\nCBX_MAP_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_CTRY=mwt,ComboBox,#none,0,0,1\nR_CBX_CTRY=10,70,200,20\nCBX_CTRY_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_SCALE=mwt,ComboBox,#none,0,0,1\nR_CBX_SCALE=10,100,200,20\nCBX_SCALE_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_CBX_RTOPTION=mwt,ComboBox,#none,0,0,1\nR_CBX_RTOPTION=10,130,200,20\n"
    "CBX_RTOPTION_ARGS=FIELD,FIELD,none,POP,0,-4\n"
    "C_INP_SID=mwt,TextField,#none,0,0,1\nR_INP_SID=10,160,200,20\n"
    "PRESHOW=CBX_LANG,CBX_MAP,CBX_CTRY,CBX_SCALE,CBX_RTOPTION,BTN_OK,BTN_CANCEL\n"
    "C_BTN_OK=mwt,Button,#none,0,0,1\nR_BTN_OK=10,250,60,20\n"
    "C_BTN_CANCEL=mwt,Button,#none,0,0,1\nR_BTN_CANCEL=100,250,60,20\n"
    "T_LANG_ISOCODES=EN| de |0|FR|XX|en\nT_LANG_ITEMS=English|Deutsch|NOIMG|Francais|Unknown|English\n"
    "T_MAP_IDS=za|0|ng|ke\nT_MAP_ITEMS=South Africa|0|Nigeria|Kenya\n"
    "T_CTRY_IDS=za|ng|ke\nT_CTRY_ITEMS= South Africa |Nigeria|Kenya\n"
    "T_SCALE_UNITS=meters|miles\nT_SCALE_ITEMS=Metric|Imperial\n"
    "T_RTOPTION_IDS=fast|short\nT_RTOPTION_ITEMS=Fastest|Shortest\n";

const char* const BOX_SKIN =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,12\nR_PADDING=6,4,10,5\n"
    "C_LBL_MSG=mwt,Label,#none,0,0,1\nR_LBL_MSG=0,0,-1,-1\n"
    "C_BTN_YES=mwt,Button,#none,0,0,1\nR_BTN_YES=0,0,40,16\nC_BTN_NO=mwt,Button,#none,0,0,1\nR_BTN_NO=0,0,40,16\n"
    "RESTART_APP=none|Restart now?|none|BTN_YES,BTN_NO|Modal|BTN_YES\n";

// The dialog's widgets by their class names, as the pen panel's factory makes them.
class SettingsFactory : public ClassFactory {
public:
    Object* createInstance(const String& className) override
    {
        if (className.endsWith(u".MPenMsgBox"))
            return new MPenMsgBox;
        return className.endsWith(u".SettingsDlg") ? new SettingsDlg : nullptr;
    }
};

// The main panel's faces: dialogs and the pen message box in the test's root widget (the settings dialog cached
// and hidden on close, boxes deleted), the restart and the application's end as the shell does them.
class SettingsPanel : public commandtest::RecordingPanel, public ApplicationPanel, public RestartPanel {
public:
    SettingsPanel(SkinRP* root, MWTComponent* top, PeloxMobileClient* client, std::string deviceRoot)
        : RecordingPanel(root), top(top), client(client), deviceRoot(std::move(deviceRoot))
    {
    }
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) override
    {
        shown.push_back(key.c_str());
        MPenMsgBox* box = new MPenMsgBox;
        top->createdChildren.addElement(box);
        box->setLayer(3);
        String skin(u"penmsg");
        box->initSkin(top, &skin);
        top->addChild(box, -1);
        box->ui = owner;
        Event record(box, MPenMsgBox::EVENT_CONFIGURE, nullptr);
        String k(key);
        box->handleSkinEvent(MPenMsgBox::EVENT_CONFIGURE, top, 0, 0, true, &k, &record);
        (void)text;
        return box;
    }
    void closeDlg(MWTComponent* dialog, bool) override
    {
        ++closed;
        if (dialog->instanceof(OID_MPENMSGBOX)) {
            top->deleteChild(dialog);
            return;
        }
        dialog->setVisible(false);
    }
    void termsAccepted() override {}
    // The loop ends; the entry routine then starts the program again when asked to.
    void closeApplication() override
    {
        calls.push_back(u"close");
        if (!restartRequested)
            return;
        // The program's own path lies outside the test's device root.
        plat::setDeviceRoot("/");
        client->restartApplication(nullptr);
        plat::setDeviceRoot(deviceRoot);
    }
    void startPositioning(bool) override {}
    void saveLastView() override { calls.push_back(u"view"); }
    void setRestartRequested(bool flag) override
    {
        restartRequested = flag;
        calls.push_back(u"restart");
    }

    MWTComponent* top;
    PeloxMobileClient* client;
    std::string deviceRoot;
    bool restartRequested = false;
    std::vector<std::u16string> calls;
};

class SettingsDialogTest : public SkinAppRuntimeTest {
protected:
    void SetUp() override
    {
        SkinAppRuntimeTest::SetUp();
        root.write("app/skin/settings.prop", SETTINGS_SKIN);
        root.write("app/skin/penmsg.prop", BOX_SKIN);
        System::setUserDirectory(String(u"\\usr\\"));
        root.write("usr/.keep", "");
        plat::setProcessStartsRecordedOnly(true);
        plat::clearRecordedProcessStarts();
    }
    void TearDown() override
    {
        delete face;
        face = nullptr;
        plat::clearRecordedProcessStarts();
        plat::setProcessStartsRecordedOnly(false);
        if (app)
            app->registerFactory(&factory, false);
        SkinAppRuntimeTest::TearDown();
    }
    // The client application (offered languages, maps and countries; the current language and map region as its
    // parameters, the stored country, scale unit and routing option in its settings) with its panel, then the
    // dialog made from its skin.
    void openDialog(const char* lang = "DE", const char* region = "ng", const char* scale = "miles",
                    const char* routing = "SHORT", bool storeLang = true)
    {
        client = new PeloxMobileClient;
        app = client;
        client->parameters = new Properties;
        client->parameters->setProperty(String(u"lang"), String(lang));
        client->parameters->setProperty(String(u"mapregion"), String(region));
        client->config.setLanguageList(&languages);
        client->config.setMapList(&maps);
        client->config.setCountryList(&countries);
        if (storeLang)
            client->config.setLang(String(lang));
        client->config.setMapRegion(String(region));
        client->config.setCountry(String(u"ke"));
        client->config.settings.setProperty(String(u"scaleunit"), String(scale));
        client->config.setRoutingOption(String(routing));
        app->registerFactory(&testWidgets, true);
        app->registerFactory(&factory, true);
        panel = new SkinRP(app);
        panel->skinFolder = u"skin\\";
        panel->defaultPackage = u"test.widgets";
        top = new TestRoot;
        panel->setRoot(top);
        top->setVisible(true);
        app->createFrame(panel, String(u"Ostrel"), 0);
        pump();
        panel->lock();
        for (int i = top->children.size() - 1; i >= 0; --i)
            static_cast<MWTComponent*>(top->children.elementAt(i))->setVisible(false);
        dialog = new SettingsDlg;
        top->createdChildren.addElement(dialog);
        dialog->setLayer(2);
        dialog->home.set(0, 0, 240, 295);
        String skin(u"settings");
        dialog->initSkin(top, &skin);
        top->addChild(dialog, -1);
        face = new SettingsPanel(panel, top, client, root.path());
        panel->unlock();
    }
    // An opening as the pen panel does it: a new command as receiver, shown, then the input reset.
    void open()
    {
        panel->lock();
        dialog->ui = new UISettings(face, &client->config, face, face);
        dialog->setVisible(true);
        top->layout(-1, -1);
        dialog->resetInput();
        panel->unlock();
        panel->repaint();
        pump();
    }
    static std::vector<std::string> texts(const Vector& v)
    {
        std::vector<std::string> out;
        for (int i = 0; i < v.size(); ++i)
            out.push_back(narrow(*static_cast<String*>(v.elementAt(i))));
        return out;
    }
    static std::vector<std::string> items(ComboBox* box)
    {
        return box->popup ? texts(box->popup->items) : std::vector<std::string>{};
    }
    static std::string selected(ComboBox* box)
    {
        return box->selected < 0 ? "<none>" : narrow(box->popup->itemAt(box->selected));
    }
    int screenX(MWTComponent* w, int x)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        for (MWTComponent* c = w; c && c->parent; c = c->parent)
            x += c->bounds.x;
        return r.left + x;
    }
    int screenY(MWTComponent* w, int y)
    {
        plat::GdiRect r;
        plat::getWindowRect(panel->getWindowHandle(), r);
        for (MWTComponent* c = w; c && c->parent; c = c->parent)
            y += c->bounds.y;
        return r.top + y;
    }
    void tap(MWTComponent* w, int x, int y)
    {
        plat::injectStylus(plat::InputEvent::STYLUS_DOWN, screenX(w, x), screenY(w, y));
        pump();
        plat::injectStylus(plat::InputEvent::STYLUS_UP, screenX(w, x), screenY(w, y));
        pump();
    }
    void tapMiddle(MWTComponent* w) { tap(w, w->bounds.width / 2, w->bounds.height / 2); }
    // Opens the box's pop-up and taps its row.
    void choose(ComboBox* box, int row)
    {
        tapMiddle(box);
        ASSERT_TRUE(box->isOpen());
        tap(box, box->bounds.width / 2, box->bounds.height + row * 20 + 10);
    }
    void press(int key)
    {
        plat::injectKey(key, true);
        plat::injectKey(key, false);
        pump();
    }
    MWTComponent* part(const char16_t* name) { return dialog->findChild(String(name)); }
    std::string config() { return root.read("usr/config.txt"); }
    // line when text holds it as a whole line, else a note of its absence.
    static std::string has(const std::string& text, const std::string& line)
    {
        const std::string framed = "\n" + text + "\n";
        const bool found = framed.find("\n" + line + "\n") != std::string::npos ||
                           framed.find("\n" + line + "\r\n") != std::string::npos;
        return found ? line : "<no " + line + ">";
    }

    String languages{u"EN,de,FR"};
    String maps{u"za,peloxmap_za,h,1|NG,peloxmap_ng,h,2|ke,peloxmap_ke,h,3"};
    String countries{u"za|ke,Kenya"};
    SettingsFactory factory;
    PeloxMobileClient* client = nullptr;
    SettingsDlg* dialog = nullptr;
    SettingsPanel* face = nullptr;
};

TEST_F(SettingsDialogTest, TheListsPairIdsAndTextsAndTheBoxesOfferWhatIsAvailable)
{
    openDialog();
    EXPECT_TRUE(dialog->instanceof(OID_SETTINGSDLG));
    EXPECT_EQ((std::vector<std::string>{"EN", "de", "FR", "XX", "en"}), texts(dialog->languageCodes));
    EXPECT_EQ((std::vector<std::string>{"English", "Deutsch", "Francais", "Unknown", "English"}),
              texts(dialog->languageItems));
    EXPECT_EQ((std::vector<std::string>{"za", "ng", "ke"}), texts(dialog->mapIds));
    EXPECT_EQ((std::vector<std::string>{"South Africa", "Nigeria", "Kenya"}), texts(dialog->mapItems));
    EXPECT_EQ("South Africa", narrow(*dialog->countryItemOf(String(u"za"))));
    EXPECT_EQ("ke", narrow(*dialog->countryIdOf(String(u"Kenya"))));
    // Lookups search from the end: the last "English" is "en".
    EXPECT_EQ("en", narrow(*dialog->languageCodeOf(String(u"English"))));
    EXPECT_EQ(nullptr, dialog->mapIdOf(String(u"Atlantis")));

    open();
    // XX is not offered; the second "English" is not added again; the maps offered regardless of case.
    EXPECT_EQ((std::vector<std::string>{"English", "Deutsch", "Francais"}), items(dialog->languageBox));
    EXPECT_EQ((std::vector<std::string>{"South Africa", "Nigeria", "Kenya"}), items(dialog->mapBox));
    EXPECT_EQ((std::vector<std::string>{"South Africa", "Kenya"}), items(dialog->countryBox));
    EXPECT_EQ((std::vector<std::string>{"Metric", "Imperial"}), items(dialog->scaleBox));
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Shortest"}), items(dialog->routingBox));
    // The language and map are matched exactly: "DE" is not "de".
    EXPECT_EQ("<none>", selected(dialog->languageBox));
    EXPECT_EQ("Nigeria", selected(dialog->mapBox));
    EXPECT_EQ("Kenya", selected(dialog->countryBox));
    EXPECT_EQ("Imperial", selected(dialog->scaleBox));
    EXPECT_EQ("Shortest", selected(dialog->routingBox));
    EXPECT_EQ(dialog->languageBox, panel->focusOwner);
    delete dialog->ui;
}

TEST_F(SettingsDialogTest, StoredValuesAreSelectedAndTheFirstRoutingOptionWhenNoneMatches)
{
    struct Row {
        const char* name;
        const char* lang;
        const char* region;
        const char* scale;
        const char* routing;
        std::vector<std::string> selection;
    };
    const Row rows[] = {
        {"stored", "de", "ke", "METERS", "fast", {"Deutsch", "Kenya", "Metric", "Fastest"}},
        {"routing unknown", "en", "za", "miles", "scenic", {"English", "South Africa", "Imperial", "Fastest"}},
        {"unit unknown", "FR", "xx", "feet", "short", {"Francais", "<none>", "<none>", "Shortest"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openDialog(row.lang, row.region, row.scale, row.routing);
        open();
        EXPECT_EQ(row.selection, (std::vector<std::string>{selected(dialog->languageBox), selected(dialog->mapBox),
                                                           selected(dialog->scaleBox), selected(dialog->routingBox)}));
        delete dialog->ui;
        delete face;
        face = nullptr;
        app->registerFactory(&factory, false);
        closeApp();
    }
}

TEST_F(SettingsDialogTest, ASecondOpeningAddsNothingAndKeepsACancelledChange)
{
    openDialog("de", "ng");
    open();
    choose(dialog->languageBox, 2);
    EXPECT_EQ("Francais", selected(dialog->languageBox));
    tapMiddle(part(u"BTN_CANCEL"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(1, face->closed);
    open();
    EXPECT_EQ(3u, items(dialog->languageBox).size());
    EXPECT_EQ(2u, items(dialog->scaleBox).size());
    EXPECT_EQ("Francais", selected(dialog->languageBox));
    // Cancelled: nothing was written.
    EXPECT_TRUE(config().empty());
    // Escape cancels too.
    press(plat::KEY_ESCAPE);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(2, face->closed);
    EXPECT_TRUE(config().empty());
}

TEST_F(SettingsDialogTest, UnchangedLanguageAndMapWriteTheSettingsWithoutABox)
{
    openDialog("DE", "NG");
    client->config.setLang(String(u"De"));
    open();
    // The stored language differs in case only, the map region too.
    choose(dialog->languageBox, 1);
    choose(dialog->mapBox, 1);
    choose(dialog->scaleBox, 0);
    choose(dialog->routingBox, 1);
    choose(dialog->countryBox, 0);
    tapMiddle(part(u"BTN_OK"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(face->shown.empty());
    const std::string written = config();
    EXPECT_EQ("scaleunit=meters", has(written, "scaleunit=meters"));
    EXPECT_EQ("routingoption=short", has(written, "routingoption=short"));
    EXPECT_EQ("country=za", has(written, "country=za"));
    // Unchanged values keep their stored case.
    EXPECT_EQ("lang=De", has(written, "lang=De"));
    EXPECT_TRUE(face->calls.empty());
}

TEST_F(SettingsDialogTest, AChangedOrMissingLanguageOrMapAsksToRestart)
{
    struct Row {
        const char* name;
        bool dropLang;
        int mapRow;
        const char16_t* answer;
        std::vector<std::u16string> calls;
        size_t starts;
    };
    const Row rows[] = {
        {"map changed, yes", false, 0, u"BTN_YES", {u"view", u"restart", u"close"}, 1},
        {"map changed, no", false, 0, u"BTN_NO", {}, 0},
        {"language missing, yes", true, 1, u"BTN_YES", {u"view", u"restart", u"close"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plat::clearRecordedProcessStarts();
        openDialog("de", "ng", "miles", "SHORT", !row.dropLang);
        open();
        choose(dialog->mapBox, row.mapRow);
        tapMiddle(part(u"BTN_OK"));
        ASSERT_EQ((std::vector<std::u16string>{u"RESTART_APP"}), face->shown);
        // The new values are written before the answer.
        const std::string written = config();
        EXPECT_EQ("lang=de", has(written, "lang=de"));
        EXPECT_EQ(row.mapRow == 0 ? "mapregion=za" : "mapregion=ng",
                  has(written, row.mapRow == 0 ? "mapregion=za" : "mapregion=ng"));
        MPenMsgBox* box = dynamic_cast<MPenMsgBox*>(top->findChild(String(u"BTN_YES"))->parent);
        ASSERT_NE(nullptr, box);
        tapMiddle(box->findChild(String(row.answer)));
        EXPECT_EQ(nullptr, top->findChild(String(u"BTN_YES")));
        EXPECT_EQ(row.calls, face->calls);
        const auto starts = plat::recordedProcessStarts();
        ASSERT_EQ(row.starts, starts.size());
        if (row.starts) {
            EXPECT_EQ(u"restart", starts[0].commandLine);
        }
        EXPECT_EQ(written, config());
        delete face;
        face = nullptr;
        app->registerFactory(&factory, false);
        closeApp();
    }
}

TEST_F(SettingsDialogTest, TheSessionIdentifierFieldIsReadAndWritten)
{
    root.write("usr/peloxmc_sid", std::string("a\0b\0\0\0", 6));
    openDialog("de", "ng");
    TextField* field = dynamic_cast<TextField*>(part(u"INP_SID"));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ("ab", narrow(field->getText()));
    EXPECT_TRUE(field->isVisible());
    open();
    tapMiddle(field);
    for (int key : {' ', 'X', ' '})
        press(key);
    tapMiddle(part(u"BTN_OK"));
    // Typed at the end of the text, stored trimmed.
    EXPECT_EQ(std::string("a\0b\0 \0x\0\0\0", 10), root.read("usr/peloxmc_sid"));
}

TEST_F(SettingsDialogTest, WithoutReceiverTheDialogLogsAndStoresOnlyTheIdentifier)
{
    openDialog("de", "ng");
    panel->lock();
    dialog->setVisible(true);
    dialog->resetInput();
    dialog->close(false);
    dialog->close(true);
    panel->unlock();
    EXPECT_NE(std::string::npos, logText().find("(B) ui is null"));
    EXPECT_NE(std::string::npos, logText().find("(A) ui is null"));
    EXPECT_EQ(std::string("\0\0", 2), root.read("usr/peloxmc_sid"));
    EXPECT_TRUE(config().empty());
}

TEST_F(SettingsDialogTest, AnAnswerFromAnyOtherDialogOnlyEndsTheCommand)
{
    openDialog("de", "ng");
    MWTComponent other;
    UISettings* command = new UISettings(face, &client->config, face, face);
    // The command deletes itself (the leak check sees one that does not) and closes nothing.
    EXPECT_EQ(1, command->handleEvent(UICommand::EVENT_POSITIVE, 0, &other));
    EXPECT_EQ(0, face->closed);
    EXPECT_TRUE(face->calls.empty());
    EXPECT_TRUE(config().empty());
}

TEST_F(SettingsDialogTest, ABoxWithoutSelectionKeepsTheStoredValue)
{
    // "DE" and "xx" are not listed: their boxes have no selection, and neither do the scale unit's.
    openDialog("DE", "xx", "feet", "short");
    open();
    ASSERT_EQ("<none>", selected(dialog->languageBox));
    ASSERT_EQ("<none>", selected(dialog->mapBox));
    tapMiddle(part(u"BTN_OK"));
    // Language and map unchanged: no question, and nothing stored empty.
    EXPECT_TRUE(face->shown.empty());
    const std::string written = config();
    EXPECT_EQ("lang=DE", has(written, "lang=DE"));
    EXPECT_EQ("mapregion=xx", has(written, "mapregion=xx"));
    EXPECT_EQ("scaleunit=feet", has(written, "scaleunit=feet"));
    EXPECT_EQ("country=ke", has(written, "country=ke"));
}

// An installation that offers none of the listed languages leaves the language box empty: the boxes are still
// filled once, and a later opening neither repeats the scale and routing items nor selects anew.
TEST_F(SettingsDialogTest, WithoutAnOfferedLanguageASecondOpeningAddsNothing)
{
    languages = String(u"IT");
    openDialog("de", "ng", "miles", "fast");
    open();
    ASSERT_TRUE(items(dialog->languageBox).empty());
    choose(dialog->routingBox, 1);
    EXPECT_EQ("Shortest", selected(dialog->routingBox));
    tapMiddle(part(u"BTN_CANCEL"));
    open();
    EXPECT_EQ((std::vector<std::string>{"Metric", "Imperial"}), items(dialog->scaleBox));
    EXPECT_EQ((std::vector<std::string>{"Fastest", "Shortest"}), items(dialog->routingBox));
    EXPECT_EQ("Shortest", selected(dialog->routingBox)) << "the user's choice stays";
    tapMiddle(part(u"BTN_OK"));
    EXPECT_EQ("routingoption=short", has(config(), "routingoption=short"));
}

// The dialog is a pen dialog the panel keeps: its on-show operation, which the panel calls at each opening, fills the
// boxes the first time only.
TEST_F(SettingsDialogTest, TheDialogIsAKeptPenDialogFilledWhenFirstShown)
{
    openDialog("de", "ng");
    EXPECT_TRUE(dialog->instanceof(OID_MCDIALOG));
    EXPECT_TRUE(dialog->instanceof(OID_SETTINGSDLG));
    EXPECT_TRUE(dialog->cacheable);
    panel->lock();
    dialog->setVisible(true);
    dialog->onShow();
    dialog->mapBox->select(2, false);
    dialog->onShow();
    panel->unlock();
    EXPECT_EQ((std::vector<std::string>{"English", "Deutsch", "Francais"}), items(dialog->languageBox));
    EXPECT_EQ("Deutsch", selected(dialog->languageBox));
    EXPECT_EQ("Kenya", selected(dialog->mapBox)) << "a later showing keeps the user's choice";
}

// The open map box on the screen: the selected item's text in the selected row's colour (red), the other rows' in
// the list's black.
TEST_F(SettingsDialogTest, TheSelectedItemOfAnOpenBoxIsDrawnInItsOwnColour)
{
    // The list's rows white, the selected one cyan with red text (the colour of a selected cell's text), over the
    // gallery strip.
    std::string skin = SETTINGS_SKIN;
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = skin.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        skin.replace(at, from.size(), to);
    };
    replace("IMAGE=none", "IMAGE=gallery");
    replace("POP_LIST_ARGS=CELL,CELL,none,20", "POP_LIST_ARGS=CELL,CELLSEL,none,20");
    skin += "R_CELL_TILE0=40,0,8,8\nC_CELLSEL=mwt,LIButton,#none,0,0,2\nR_CELLSEL=0,0,0,0\nR_CELLSEL_TILE0=48,0,8,8\n"
            "CELLSEL_ARGS=none,none,row\nCELLSEL_LIPOS=0,0,0,0,0,0,2,2,0,0\nR_CELLSEL_FGCOL_PRESSED=0,200,0,0\n";
    root.write("app/skin/settings.prop", skin);
    std::ifstream strip(std::string(OSTREL_TEST_DATA_DIR) + "/mwt/skin/gallery.gif", std::ios::binary);
    root.write("app/skin/gallery.gif", std::string(std::istreambuf_iterator<char>(strip), std::istreambuf_iterator<char>()));
    openDialog("de", "ng");
    open();
    ASSERT_EQ("Nigeria", selected(dialog->mapBox));
    tapMiddle(dialog->mapBox);
    List* popup = dialog->mapBox->popup;
    ASSERT_TRUE(dialog->mapBox->isOpen());
    // Red and dark pixels of the text in each 20-pixel row of the list.
    auto count = [&](int row, bool red) {
        int n = 0;
        for (int y = row * 20; y < row * 20 + 20; ++y)
            for (int x = 0; x < popup->bounds.width; ++x) {
                const plat::ColorRef c = pixel(screenX(popup, x), screenY(popup, y));
                const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
                n += red ? (r > 120 && g < 80 && b < 80) : (r < 80 && g < 80 && b < 80);
            }
        return n;
    };
    EXPECT_GT(count(1, true), 0) << "Nigeria, selected";
    EXPECT_EQ(0, count(1, false)) << "no black text in the selected row";
    for (int row : {0, 2}) {
        EXPECT_GT(count(row, false), 0) << "row " << row;
        EXPECT_EQ(0, count(row, true)) << "row " << row;
    }
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_SETTINGS_PNG", root.file("settings.png")));
    delete dialog->ui;
}

} // namespace
