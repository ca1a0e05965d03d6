// The keypad front-end's classes by their skin class names.
#include "peloxmc/MKeyFactory.h"

#include <new>

#include "peloxmc/MKeyBookMarkDlg.h"
#include "peloxmc/MKeyBookMarkPositionDlg.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MKeyGC2InputPanel.h"
#include "peloxmc/MKeyHelpDlg.h"
#include "peloxmc/KeyGpsDialog.h"
#include "peloxmc/KeyGpsSelectionDialog.h"
#include "peloxmc/MKeyInfoDlg.h"
#include "peloxmc/MKeyLocationTable.h"
#include "peloxmc/MKeyGC2QInputPanel.h"
#include "peloxmc/MKeyGC2QInputPanel2.h"
#include "peloxmc/MKeyGC2ResultPanel.h"
#include "peloxmc/MKeyLocSelectPanel.h"
#include "peloxmc/MKeyMsgBox.h"
#include "peloxmc/MKeyPSInputPanel.h"
#include "peloxmc/MKeyPSInputPanelBM.h"
#include "peloxmc/MKeyPSInputPanelCity.h"
#include "peloxmc/MKeyPSResultPanel.h"
#include "peloxmc/MKeyRTResultPanel.h"
#include "peloxmc/MKeyPoiGroupDlg.h"
#include "peloxmc/MKeyResultPanel.h"
#include "peloxmc/MKeyRouteDescriptionTable.h"
#include "peloxmc/MKeySendDlg.h"
#include "peloxmc/MKeySendEmailDlg.h"
#include "peloxmc/MKeySettingsDlg.h"
#include "peloxmc/MKeyTermsDlg.h"
#include "peloxmc/PoiGroupTable.h"

namespace {

// Turns a skin class name into an object: keyClass finds the table entry, classOf returns that
// entry's ending and create calls its maker. Each instantiation of this template has the same
// signature, which lets the table hold plain function pointers. The non-throwing new makes a
// failed allocation come back as null.
template <typename T>
Object* make()
{
    return new (std::nothrow) T;
}

// The suffix is both the ending to test and the text classOf returns; make builds a new object on
// each call and keeps no hold on it.
struct KeyClass {
    const MCHAR* suffix;
    Object* (*make)();
};

// Tested in this order, the first ending that matches wins: so "MKeyGC2QInputPanel2" has its own entry after
// "MKeyGC2QInputPanel", which is no ending of it.
const KeyClass KEY_CLASSES[] = {
    {u"MKeyInfoDlg", make<MKeyInfoDlg>},
    {u"KeyGpsSelectionDialog", make<KeyGpsSelectionDialog>},
    {u"KeyGpsDialog", make<KeyGpsDialog>},
    {u"MKeyHelpDlg", make<MKeyHelpDlg>},
    {u"MKeyTermsDlg", make<MKeyTermsDlg>},
    {u"MKeySendDlg", make<MKeySendDlg>},
    {u"MKeySendEmailDlg", make<MKeySendEmailDlg>},
    {u"MKeyMsgBox", make<MKeyMsgBox>},
    {u"MKeyPSResultPanel", make<MKeyPSResultPanel>},
    {u"MKeyBookMarkDlg", make<MKeyBookMarkDlg>},
    {u"MKeyCrosshair", make<MKeyCrosshair>},
    {u"MKeyBookMarkPositionDlg", make<MKeyBookMarkPositionDlg>},
    {u"MKeyLocationTable", make<MKeyLocationTable>},
    {u"MKeyRouteDescriptionTable", make<MKeyRouteDescriptionTable>},
    {u"MKeyRTResultPanel", make<MKeyRTResultPanel>},
    {u"MKeyGC2InputPanel", make<MKeyGC2InputPanel>},
    {u"MKeyGC2QInputPanel", make<MKeyGC2QInputPanel>},
    {u"MKeyGC2QInputPanel2", make<MKeyGC2QInputPanel2>},
    {u"MKeyGC2ResultPanel", make<MKeyGC2ResultPanel>},
    {u"MKeyResultPanel", make<MKeyResultPanel>},
    {u"SettingsDlg", make<MKeySettingsDlg>},
    {u"MKeyPoiGroupDlg", make<MKeyPoiGroupDlg>},
    {u"PoiGroupTable", make<PoiGroupTable>},
    {u"MKeyPSInputPanel", make<MKeyPSInputPanel>},
    {u"MKeyPSInputPanelCity", make<MKeyPSInputPanelCity>},
    {u"MKeyPSInputPanelBM", make<MKeyPSInputPanelBM>},
    {u"MKeyLocSelectPanel", make<MKeyLocSelectPanel>},
};

// Only the start and the end of the name are compared, so "MKeySettingsDlg" under the package
// matches the entry "SettingsDlg". An entry whose own name ends with an earlier suffix would not
// be reached, so a longer name of that kind has to be listed first.
const KeyClass* keyClass(const String& name)
{
    // A class of another package is refused even when its ending matches.
    if (!name.startsWith(MKeyFactory::PACKAGE))
        return nullptr;
    for (const KeyClass& c : KEY_CLASSES)
        if (name.endsWith(c.suffix))
            return &c;
    return nullptr;
}

} // namespace

const MCHAR* MKeyFactory::classOf(const String& name)
{
    const KeyClass* c = keyClass(name);
    // The result is the table's literal, which may be shorter than the class name asked for and
    // must not be freed.
    return c ? c->suffix : nullptr;
}

Object* MKeyFactory::create(const String& name)
{
    const KeyClass* c = keyClass(name);
    // Null has two causes here; classOf tells an unknown name from a failed allocation.
    return c ? c->make() : nullptr;
}
