// The settings dialog.
#include "peloxmc/SettingsDlg.h"

#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/SkinRP.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/SettingsValues.h"
#include "peloxmc/TextFileSetting.h"
#include "peloxmc/UICommand.h"

namespace {

// Offers language, map, country, scale and routing choices in combo boxes and hands the confirmed
// ones to the command. initSkin reads pairs of parallel lists from the skin, ids and shown texts,
// matched by index; resetInput later fills the boxes from them and selects the current values. On
// OK, close turns the selections back into ids: by text for language, map and country, by index
// for scale and routing. One more field is kept in a file of its own and bypasses the command.
constexpr int LOG_ERROR = 4;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

const String* at(const Vector& v, int i) { return static_cast<const String*>(v.elementAt(i)); }

int itemCount(ComboBox* box) { return box && box->popup ? box->popup->items.size() : 0; }

// Adds text to the box unless an equal item is there.
void addOnce(ComboBox* box, const String& text)
{
    // Several ids may share one shown text, which is then listed once. Box positions can therefore
    // differ from list positions, and selections in these boxes are resolved by text.
    if (box && box->popup && box->popup->indexOf(&text) < 0)
        box->addItem(text, nullptr);
}

void selectText(ComboBox* box, const String* text)
{
    if (box && box->popup && text)
        box->select(box->popup->indexOf(text), false);
}

// The selected item's text, or null.
const String* selectedText(ComboBox* box)
{
    // A selection outside the current items counts as none, so itemAt is not asked for a missing
    // entry.
    if (!box || !box->popup || box->selected < 0 || box->selected >= box->popup->items.size())
        return nullptr;
    return &box->popup->itemAt(box->selected);
}

} // namespace

SettingsDlg::SettingsDlg()
{
    flags |= FOCUSABLE;
    cacheable = true;
}

SettingsDlg::~SettingsDlg()
{
    // readList allocates every entry, so the strings have to be released along with the lists.
    for (Vector* v : {&languageCodes, &languageItems, &countryIds, &countryItems, &mapIds, &mapItems, &scaleUnits,
                      &scaleItems, &routingIds, &routingItems})
        v->removeAllElements(true);
}

bool SettingsDlg::instanceof(int classId) const
{
    return classId == OID_SETTINGSDLG || MCDialog::instanceof(classId);
}

PeloxMobileClient* SettingsDlg::client()
{
    // Null without a skin or when the application context is another class; callers then work
    // without a configuration.
    return skinRP ? dynamic_cast<PeloxMobileClient*>(skinRP->appContext) : nullptr;
}

void SettingsDlg::readList(const MCHAR* key, Vector& into, bool itemTexts)
{
    const String* text = getSkinString(keyPrefix + key);
    if (!text)
        return;
    int start = 0;
    // The end position itself is allowed, so a trailing separator yields a last empty entry: "a|"
    // gives "a" and "". For "de|0| en" the tokens are "de", "0", which is dropped, and "en" after
    // trimming; start then becomes 9, past the length 8, and the loop ends.
    while (start <= text->length()) {
        int end = text->indexOf(u'|', start);
        if (end < 0)
            end = text->length();
        String token = text->substring(start, end);
        token.trim();
        start = end + 1;
        // A dropped token leaves no gap, so ids and texts stay paired only if both lists drop the
        // same positions: ids "10|0|20" with texts "A|NOIMG|B" give 10 and 20 beside A and B.
        if (token.equals(u"0") || (itemTexts && token.equals(u"NOIMG")))
            continue;
        into.addElement(new String(token));
    }
}

void SettingsDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    okButton = findCreatedChild(String(u"BTN_OK"), true);
    struct Box {
        ComboBox** box;
        const MCHAR* name;
        const MCHAR* ids;
        Vector* idList;
        const MCHAR* items;
        Vector* itemList;
    };
    const Box boxes[] = {
        {&languageBox, u"CBX_LANG", u"T_LANG_ISOCODES", &languageCodes, u"T_LANG_ITEMS", &languageItems},
        {&mapBox, u"CBX_MAP", u"T_MAP_IDS", &mapIds, u"T_MAP_ITEMS", &mapItems},
        {&countryBox, u"CBX_CTRY", u"T_CTRY_IDS", &countryIds, u"T_CTRY_ITEMS", &countryItems},
        {&scaleBox, u"CBX_SCALE", u"T_SCALE_UNITS", &scaleUnits, u"T_SCALE_ITEMS", &scaleItems},
        {&routingBox, u"CBX_RTOPTION", u"T_RTOPTION_IDS", &routingIds, u"T_RTOPTION_ITEMS", &routingItems},
    };
    for (const Box& b : boxes) {
        *b.box = dynamic_cast<ComboBox*>(findCreatedChild(String(b.name), true));
        readList(b.ids, *b.idList, false);
        readList(b.items, *b.itemList, true);
    }
    TextFileSetting(String(SID_FILE)).toField(this, String(SID_FIELD));
}

const String* SettingsDlg::partner(const Vector& from, const Vector& to, const String& value)
{
    // Searches from the end, so the last of several equal entries wins: with from a, b, a and to
    // 1, 2, 3, the value a gives 3. If to is too short for that match the answer is null, and
    // earlier matches are not tried.
    for (int i = from.size() - 1; i >= 0; --i)
        if (at(from, i)->equals(&value))
            return i < to.size() ? at(to, i) : nullptr;
    return nullptr;
}

void SettingsDlg::resetInput()
{
    // Once only: an empty language box (no listed language offered) must not fill the other boxes again.
    if (filled)
        return;
    filled = true;
    PeloxMobileClient* app = client();
    ClientConfig* config = app ? &app->config : nullptr;
    // Without a configuration nothing counts as available, and the language, map and country boxes
    // get no items.
    for (int i = 0; i < languageCodes.size() && i < languageItems.size(); ++i)
        if (config && config->isLangAvailable(*at(languageCodes, i)))
            addOnce(languageBox, *at(languageItems, i));
    for (int i = 0; i < mapIds.size() && i < mapItems.size(); ++i)
        if (config && config->isRegionAvailable(*at(mapIds, i)))
            addOnce(mapBox, *at(mapItems, i));
    for (int i = 0; i < countryIds.size() && i < countryItems.size(); ++i)
        if (config && config->isCountryAvailable(*at(countryIds, i)))
            addOnce(countryBox, *at(countryItems, i));

    if (app) {
        if (const String* lang = app->getParameter(String(u"lang"), nullptr))
            selectText(languageBox, languageItemOf(*lang));
        if (const String* region = app->getParameter(String(u"mapregion"), nullptr))
            selectText(mapBox, mapItemOf(*region));
        // config points into app, so it cannot be null inside this block.
        if (const String* country = config->getCountry())
            selectText(countryBox, countryItemOf(*country));
    }

    const int unit = config ? config->getScaleUnit() : 0;
    // Every pair is added, without the availability or duplicate checks used above. In a box that
    // starts empty, item i thus belongs to scaleUnits entry i, which close relies on; filtering
    // here would break that.
    for (int i = 0; i < scaleUnits.size() && i < scaleItems.size(); ++i) {
        if (!scaleBox)
            break;
        scaleBox->addItem(*at(scaleItems, i), nullptr);
        // The item just added is the last one, hence the count less one. If several units match,
        // the last stays selected.
        if (ClientConfig::parseScaleUnit(at(scaleUnits, i)) == unit)
            scaleBox->select(itemCount(scaleBox) - 1, false);
    }
    const String* option = config ? config->getRoutingOption() : nullptr;
    for (int i = 0; i < routingIds.size() && i < routingItems.size(); ++i) {
        if (!routingBox)
            break;
        routingBox->addItem(*at(routingItems, i), nullptr);
        if (option && at(routingIds, i)->equalsIgnoreCase(option))
            routingBox->select(itemCount(routingBox) - 1, false);
    }
    // When no id matches the stored option the first item is selected, and confirming the dialog
    // then passes on that item's id.
    if (routingBox && routingBox->selected < 0 && itemCount(routingBox) > 0)
        routingBox->select(0, false);
    if (languageBox)
        languageBox->requestFocus();
}

void SettingsDlg::close(bool ok)
{
    setVisible(false);
    if (!ok) {
        if (!ui) {
            Log::getLog()->log(String(u"(B) ui is null"), LOG_ERROR);
            return;
        }
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // Written before the check of ui, so this field is kept even when no command is there to take
    // the other values.
    TextFileSetting(String(SID_FILE)).fromField(this, String(SID_FIELD));
    if (!ui) {
        Log::getLog()->log(String(u"(A) ui is null"), LOG_ERROR);
        return;
    }
    // A box without a selection keeps the stored value: an empty one would count as a change and be stored.
    PeloxMobileClient* app = client();
    ClientConfig* config = app ? &app->config : nullptr;
    auto stored = [](const String* value) { return value ? *value : String(); };
    // Starts with the stored values and is then overwritten box by box. The object is not deleted
    // here; its pointer travels to the command in the event's argument.
    SettingsValues* values = new SettingsValues;
    values->language = stored(app ? app->getParameter(String(u"lang"), nullptr) : nullptr);
    values->mapId = stored(app ? app->getParameter(String(u"mapregion"), nullptr) : nullptr);
    values->country = stored(config ? config->getCountry() : nullptr);
    values->scaleUnit = stored(config ? config->settings.getProperty(String(u"scaleunit")) : nullptr);
    values->routingOption = stored(config ? config->getRoutingOption() : nullptr);
    const String* found = nullptr;
    // A shown text without a matching id leaves found null, and the stored language stays.
    if (const String* item = selectedText(languageBox); item && (found = languageCodeOf(*item)))
        values->language = *found;
    if (const String* item = selectedText(mapBox); item && (found = mapIdOf(*item)))
        values->mapId = *found;
    if (const String* item = selectedText(countryBox); item && (found = countryIdOf(*item)))
        values->country = *found;
    // The box index is used directly on the id list, so selection 2 takes scaleUnits entry 2; the
    // bound covers a box with more items than ids.
    if (scaleBox && scaleBox->selected >= 0 && scaleBox->selected < scaleUnits.size())
        values->scaleUnit = *at(scaleUnits, scaleBox->selected);
    if (routingBox && routingBox->selected >= 0 && routingBox->selected < routingIds.size())
        values->routingOption = *at(routingIds, routingBox->selected);
    // The command may close and delete the dialog: this call is the dialog's last touch of itself.
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(values), this);
}

int SettingsDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::KEY_PRESSED && event && (event->key == KEY_ENTER || event->key == KEY_ESCAPE)) {
        close(event->key == KEY_ENTER);
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && source && source->name && source->name->equals(u"BTN_CANCEL")) {
        close(false);
        return 1;
    }
    // A disabled OK button does not close the dialog; its event goes on to the base class.
    if (id == Event::MOUSE_UP && flag && source && source == okButton && !okButton->isDisabled()) {
        close(true);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}

bool SettingsDlg::requestFocus()
{
    // Focus already inside the dialog stays where it is, so a repeated request does not pull the
    // user out of the current box.
    if (skinRP && skinRP->focusOwner && isAncestorOf(skinRP->focusOwner))
        return true;
    return MCDialog::requestFocus();
}
