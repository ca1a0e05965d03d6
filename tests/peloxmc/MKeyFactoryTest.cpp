// The keypad classes by their skin class names: the first listed ending under the client's package wins, the
// crosshair, the shared tables and the keypad dialogs and result lists are made, and names of other packages are not
// the keypad's.
#include "peloxmc/MKeyFactory.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "mbase/String.h"
#include "peloxmc/MKeyBookMarkDlg.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MKeyGC2ResultPanel.h"
#include "peloxmc/MKeyPSResultPanel.h"
#include "peloxmc/MKeyRTResultPanel.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/MKeySettingsDlg.h"

namespace {

struct NameRow {
    // Describes the row and also becomes the test's name, so two rows must not end up with the
    // same text.
    const char* what;
    const char16_t* name;
    // The keypad class the name stands for, or null.
    const char16_t* keyClass;
};

// The third column is the ending the factory recognises, which need not be the name of the C++
// class: SettingsDlg stands for an MKeySettingsDlg. A keypad class added to the factory needs a
// row here, and so does a name that must stay refused. The quick input rows guard against one name
// being taken for the other.
const NameRow NAME_ROWS[] = {
    {"crosshair", u"com.tarnwell.peloxmc.MKeyCrosshair", u"MKeyCrosshair"},
    {"settings dialog", u"com.tarnwell.peloxmc.SettingsDlg", u"SettingsDlg"},
    {"point group table", u"com.tarnwell.peloxmc.PoiGroupTable", u"PoiGroupTable"},
    {"message box", u"com.tarnwell.peloxmc.MKeyMsgBox", u"MKeyMsgBox"},
    {"information dialog", u"com.tarnwell.peloxmc.MKeyInfoDlg", u"MKeyInfoDlg"},
    {"gps receiver choice", u"com.tarnwell.peloxmc.KeyGpsSelectionDialog", u"KeyGpsSelectionDialog"},
    // Its callers make it themselves.
    {"scroll text dialog", u"com.tarnwell.peloxmc.MKeyScrollTextDlg", nullptr},
    {"help dialog", u"com.tarnwell.peloxmc.MKeyHelpDlg", u"MKeyHelpDlg"},
    {"terms dialog", u"com.tarnwell.peloxmc.MKeyTermsDlg", u"MKeyTermsDlg"},
    {"send dialog", u"com.tarnwell.peloxmc.MKeySendDlg", u"MKeySendDlg"},
    {"result panel", u"com.tarnwell.peloxmc.MKeyResultPanel", u"MKeyResultPanel"},
    {"location table", u"com.tarnwell.peloxmc.MKeyLocationTable", u"MKeyLocationTable"},
    {"route description table", u"com.tarnwell.peloxmc.MKeyRouteDescriptionTable", u"MKeyRouteDescriptionTable"},
    {"bookmark list", u"com.tarnwell.peloxmc.MKeyBookMarkDlg", u"MKeyBookMarkDlg"},
    {"found places list", u"com.tarnwell.peloxmc.MKeyGC2ResultPanel", u"MKeyGC2ResultPanel"},
    {"found points list", u"com.tarnwell.peloxmc.MKeyPSResultPanel", u"MKeyPSResultPanel"},
    {"route description", u"com.tarnwell.peloxmc.MKeyRTResultPanel", u"MKeyRTResultPanel"},
    {"bookmark name", u"com.tarnwell.peloxmc.MKeyBookMarkPositionDlg", u"MKeyBookMarkPositionDlg"},
    {"location chooser", u"com.tarnwell.peloxmc.MKeyLocSelectPanel", u"MKeyLocSelectPanel"},
    // "MKeyGC2QInputPanel" is no ending of the second quick input: that one has its own entry.
    {"second quick input", u"com.tarnwell.peloxmc.MKeyGC2QInputPanel2", u"MKeyGC2QInputPanel2"},
    {"quick input", u"com.tarnwell.peloxmc.MKeyGC2QInputPanel", u"MKeyGC2QInputPanel"},
    {"city search", u"com.tarnwell.peloxmc.MKeyPSInputPanelCity", u"MKeyPSInputPanelCity"},
    // The ending decides, whatever comes between the package and it.
    {"longer name with a keypad ending", u"com.tarnwell.peloxmc.ui.OwnMKeyCrosshair", u"MKeyCrosshair"},
    {"another package", u"com.tarnwell.mwt.MKeyCrosshair", nullptr},
    {"no package", u"MKeyCrosshair", nullptr},
    {"a pen class", u"com.tarnwell.peloxmc.MPenMsgBox", nullptr},
    {"a client widget", u"com.tarnwell.peloxmc.MMCKeyHandler", nullptr},
};

class MKeyFactoryNames : public ::testing::TestWithParam<NameRow> {};

// Checks the lookup and the making together, so a name that classOf knows but create cannot make
// fails, and so does the reverse.
TEST_P(MKeyFactoryNames, EachNameStandsForItsKeypadClass)
{
    const NameRow& row = GetParam();
    const String name(row.name);
    // Null means that the name is not the keypad's. Otherwise the result is the matched ending and
    // not the full name: com.tarnwell.peloxmc.ui.OwnMKeyCrosshair gives MKeyCrosshair.
    const MCHAR* found = MKeyFactory::classOf(name);
    if (!row.keyClass) {
        EXPECT_EQ(nullptr, found);
    } else {
        // The test has to stop here on null, because building a string from a null pointer is
        // undefined.
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(std::u16string(row.keyClass), std::u16string(found));
    }
    // The caller owns the new object, so the pointer deletes it at the end of each row. For a
    // refused name it simply holds null.
    std::unique_ptr<Object> made(MKeyFactory::create(name));
    // Only whether an object was made is compared here; its type is checked for some of the
    // classes in the test below.
    EXPECT_EQ(row.keyClass != nullptr, made != nullptr) << "every keypad class is made, nothing else";
}

INSTANTIATE_TEST_SUITE_P(Rows, MKeyFactoryNames, ::testing::ValuesIn(NAME_ROWS),
                         [](const ::testing::TestParamInfo<NameRow>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so "gps receiver choice" becomes
                             // "gps_receiver_choice".
                             std::string name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The name test cannot see a table entry that makes the wrong class. Here the cast to the expected
// class returns null for a wrong type and for a missing object alike, so one check covers both.
TEST(MKeyFactory, MakesObjectsOfTheNamedClass)
{
    std::unique_ptr<Object> crosshair(MKeyFactory::create(String(u"com.tarnwell.peloxmc.MKeyCrosshair")));
    EXPECT_NE(nullptr, dynamic_cast<MKeyCrosshair*>(crosshair.get()));
    // The skin name has no MKey in front, but the object must be the keypad's settings dialog.
    std::unique_ptr<Object> settings(MKeyFactory::create(String(u"com.tarnwell.peloxmc.SettingsDlg")));
    EXPECT_NE(nullptr, dynamic_cast<MKeySettingsDlg*>(settings.get()));
    // The table keeps its plain name in C++ too, unlike the settings dialog above.
    std::unique_ptr<Object> table(MKeyFactory::create(String(u"com.tarnwell.peloxmc.PoiGroupTable")));
    EXPECT_NE(nullptr, dynamic_cast<PoiGroupTable*>(table.get()));
    // From here on the four result lists are checked. Their names are much alike, so a mix-up
    // between two entries would be easy to make and would show only in the type.
    std::unique_ptr<Object> bookmarks(MKeyFactory::create(String(u"com.tarnwell.peloxmc.MKeyBookMarkDlg")));
    EXPECT_NE(nullptr, dynamic_cast<MKeyBookMarkDlg*>(bookmarks.get()));
    std::unique_ptr<Object> places(MKeyFactory::create(String(u"com.tarnwell.peloxmc.MKeyGC2ResultPanel")));
    EXPECT_NE(nullptr, dynamic_cast<MKeyGC2ResultPanel*>(places.get()));
    std::unique_ptr<Object> points(MKeyFactory::create(String(u"com.tarnwell.peloxmc.MKeyPSResultPanel")));
    EXPECT_NE(nullptr, dynamic_cast<MKeyPSResultPanel*>(points.get()));
    std::unique_ptr<Object> route(MKeyFactory::create(String(u"com.tarnwell.peloxmc.MKeyRTResultPanel")));
    EXPECT_NE(nullptr, dynamic_cast<MKeyRTResultPanel*>(route.get()));
}

} // namespace
