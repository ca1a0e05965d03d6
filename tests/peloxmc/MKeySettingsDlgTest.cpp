// test-labels: threads
// The keypad's settings dialog headless in the keypad panel: the boxes offer what the client has and select the
// stored values, the soft keys confirm and cancel, the values handed on are the codes and ids, the session identifier
// file is written only on OK, and each opening makes a new dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mbase/Properties.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "peloxmc/MKeySettingsDlg.h"
#include "peloxmc/SettingsValues.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"
#include "KeyDialogFixture.h"

namespace {

using namespace keydialog;

// The codes and values records (owned) a command was handed.
class Recorder : public UICommand {
public:
    Recorder() : UICommand(nullptr) {}
    int handleEvent(int code, MWORD value, MWTComponent*) override
    {
        codes.push_back(code);
        values.emplace_back(reinterpret_cast<SettingsValues*>(value));
        return 1;
    }
    std::vector<int> codes;
    std::vector<std::unique_ptr<SettingsValues>> values;
};

// The boxes' choices.
const char* const SETTINGS =
    "T_LANG_ISOCODES=EN|de|0|FR|XX\nT_LANG_ITEMS=English|Deutsch|NOIMG|Francais|Unknown\n"
    "T_MAP_IDS=za|ng|ke\nT_MAP_ITEMS=South Africa|Nigeria|Kenya\n"
    "T_CTRY_IDS=za|ng|ke\nT_CTRY_ITEMS=South Africa|Nigeria|Kenya\n"
    "T_SCALE_UNITS=meters|miles|none\nT_SCALE_ITEMS=Metric|Imperial|Plain\n"
    "T_RTOPTION_IDS=fast|pedestrian\nT_RTOPTION_ITEMS=Fastest|On foot\n";

class MKeySettingsDlgTest : public KeyDialogFixture {
protected:
    std::string dialogSkin() override
    {
        return "C_SETTINGS_DLG=com.tarnwell.peloxmc,SettingsDlg,keysettings,0,0,3\nR_SETTINGS_DLG=0,0,200,130\n";
    }
    void writeDialogSkins() override
    {
        root.write("app/skins/test/keysettings.prop", std::string(WIDGETS) + SETTINGS_BOXES + SETTINGS);
    }
    // The client offers English, German and French, the South African and Kenyan maps and countries; the language
    // is German, the map and country Kenya's, the routing option in capitals, the scale unit unset.
    void configure()
    {
        if (!clientApp->parameters)
            clientApp->parameters = new Properties;
        clientApp->parameters->setProperty(String(u"lang"), String(u"de"));
        clientApp->parameters->setProperty(String(u"mapregion"), String(u"ke"));
        clientApp->config.setLanguageList(&languages);
        clientApp->config.setMapList(&maps);
        clientApp->config.setCountryList(&countries);
        clientApp->config.setCountry(String(u"ke"));
        clientApp->config.setRoutingOption(String(u"PEDESTRIAN"));
    }
    MKeySettingsDlg* openSettings()
    {
        configure();
        return open<MKeySettingsDlg>(u"SETTINGS_DLG", &recorder);
    }
    static std::vector<std::u16string> rows(ComboBox* box)
    {
        std::vector<std::u16string> out;
        for (int i = 0; box && box->popup && i < box->popup->items.size(); ++i)
            out.push_back(box->popup->itemAt(i).c_str());
        return out;
    }
    static std::u16string selected(ComboBox* box)
    {
        return box && box->selected >= 0 ? box->popup->itemAt(box->selected).c_str() : u"(none)";
    }

    String languages{u"EN,de,FR"};
    String maps{u"za,peloxmap_za,h,1|ke,peloxmap_ke,h,3"};
    String countries{u"za|ke,Kenya"};
    Recorder recorder;
};

TEST_F(MKeySettingsDlgTest, TheBoxesOfferWhatTheClientHasAndSelectTheStoredValues)
{
    MKeySettingsDlg* dlg = openSettings();
    ASSERT_NE(nullptr, dlg);
    EXPECT_TRUE(dlg->instanceof(OID_KEYPAD_SETTINGSDLG));
    EXPECT_TRUE(dlg->instanceof(OID_KEYPAD_DIALOG));
    EXPECT_EQ((std::vector<std::u16string>{u"English", u"Deutsch", u"Francais"}), rows(dlg->languageBox))
        << "a language the client does not list is not offered";
    EXPECT_EQ(u"Deutsch", selected(dlg->languageBox));
    EXPECT_EQ((std::vector<std::u16string>{u"South Africa", u"Kenya"}), rows(dlg->mapBox));
    EXPECT_EQ(u"Kenya", selected(dlg->mapBox));
    EXPECT_EQ(u"Kenya", selected(dlg->countryBox));
    EXPECT_EQ(u"Plain", selected(dlg->scaleBox)) << "an unset scale unit is the unit that is neither";
    EXPECT_EQ(u"On foot", selected(dlg->routingBox)) << "the stored option matches whatever its case";
}

TEST_F(MKeySettingsDlgTest, TheLeftSoftKeyHandsOnCodesAndIdsAndWritesTheSessionFile)
{
    root.write("user/peloxmc_sid", "old");
    MKeySettingsDlg* dlg = openSettings();
    ASSERT_NE(nullptr, dlg);
    panel->lock();
    dlg->mapBox->select(0, true);
    static_cast<TextField*>(dlg->findChild(String(SettingsDlg::SID_FIELD)))->setText(String(u"abc"));
    panel->unlock();
    pressKey(VK_LEFT_SOFT);

    ASSERT_EQ(std::vector<int>{4}, recorder.codes);
    ASSERT_NE(nullptr, recorder.values[0]);
    const SettingsValues& v = *recorder.values[0];
    EXPECT_EQ(u"de", std::u16string(v.language.c_str()));
    EXPECT_EQ(u"za", std::u16string(v.mapId.c_str()));
    EXPECT_EQ(u"ke", std::u16string(v.country.c_str()));
    EXPECT_EQ(u"none", std::u16string(v.scaleUnit.c_str()));
    EXPECT_EQ(u"pedestrian", std::u16string(v.routingOption.c_str()));
    EXPECT_EQ(std::string("a\0b\0c\0\0\0", 8), root.read("user/peloxmc_sid")) << "UTF-16 with its 0 unit";
}

TEST_F(MKeySettingsDlgTest, TheRightSoftKeyCancelsAndEachOpeningMakesANewDialog)
{
    root.write("user/peloxmc_sid", "old");
    MKeySettingsDlg* first = openSettings();
    ASSERT_NE(nullptr, first);
    pressKey(VK_RIGHT_SOFT);
    ASSERT_EQ(std::vector<int>{5}, recorder.codes);
    EXPECT_EQ(nullptr, recorder.values[0]);
    EXPECT_EQ("old", root.read("user/peloxmc_sid"));
    // As the settings command does: the panel closes the dialog, and deletes it.
    panel->lock();
    key()->closeDlg(first, true);
    panel->unlock();
    opened.clear();
    EXPECT_EQ(nullptr, mapPanel->findChild(String(u"SETTINGS_DLG"))) << "a closed settings dialog is not kept";

    MKeySettingsDlg* second = openSettings();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ((std::vector<std::u16string>{u"Fastest", u"On foot"}), rows(second->routingBox));
}

} // namespace
