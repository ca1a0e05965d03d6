// The address input of the free-text search.
#include "peloxmc/MPenGC2InputPanel.h"

#include "mbase/Log.h"
#include "mwt/ComboBox.h"
#include "mwt/List.h"
#include "mwt/SkinRP.h"
#include "mwt/TextField.h"
#include "peloxmc/InputDialogEvents.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/UICommand.h"

namespace {

// Collects the place and country for a search and hands them to the receiver in ui. Set-up finds
// the children and splits two skin texts into countryIds and countryItems, which are paired by
// index: the name at i belongs to the id at i. Each opening runs resetInput; after that, key and
// button events pass through InputDialogEvents to updateSearchButton or close. The virtual fill
// lets derived forms decide which record fields receive the typed text.
constexpr int LOG_ERROR = 4;

const String* at(const Vector& v, int i) { return static_cast<const String*>(v.elementAt(i)); }

// Null both without rp and when its application is of another class, so callers need one test
// before they touch the configuration.
ClientConfig* configOf(SkinRP* rp)
{
    PeloxMobileClient* app = rp ? dynamic_cast<PeloxMobileClient*>(rp->appContext) : nullptr;
    return app ? &app->config : nullptr;
}

} // namespace

MPenGC2InputPanel::MPenGC2InputPanel()
{
    cacheable = true;
    flags |= FOCUSABLE;
}

MPenGC2InputPanel::~MPenGC2InputPanel()
{
    // The Strings come from new in splitList and belong to these lists, so they go with the panel.
    countryIds.removeAllElements(true);
    countryItems.removeAllElements(true);
}

// Skipped tokens leave no gap: ids "0|za|na" become za, na and items "NOIMG|A|B" become A, B, so
// za pairs with A. The pairing holds only while both skin texts drop the same positions. An empty
// text still adds one empty String, because the loop also runs at start == length.
void MPenGC2InputPanel::splitList(const String& text, Vector& into, bool itemTexts)
{
    int start = 0;
    while (start <= text.length()) {
        int end = text.indexOf(u'|', start);
        if (end < 0)
            end = text.length();
        String token = text.substring(start, end);
        token.trim();
        start = end + 1;
        if (token.equals(u"0") || (itemTexts && token.equals(u"NOIMG")))
            continue;
        into.addElement(new String(token));
    }
}

// Of equal values the last one counts. A match beyond the end of a shorter partner list gives
// null, and a result still belongs to the list to.
const String* MPenGC2InputPanel::partner(const Vector& from, const Vector& to, const String& value)
{
    for (int i = from.size() - 1; i >= 0; --i)
        if (at(from, i)->equals(&value))
            return i < to.size() ? at(to, i) : nullptr;
    return nullptr;
}

MPenPanel* MPenGC2InputPanel::penPanel() { return MPenPanel::holding(this); }

void MPenGC2InputPanel::findBaseChildren()
{
    cityField = dynamic_cast<TextField*>(findCreatedChild(String(u"INP_CITY"), true));
    if (cityField)
        cityField->listener = this;
    districtField = dynamic_cast<TextField*>(findOptionalChild(String(u"INP_DISTRICT")));
    searchButton = findCreatedChild(String(u"BTN_SEARCH"), true);
    if (searchButton)
        searchButton->setDisabled(true);
    countryBox = dynamic_cast<ComboBox*>(findCreatedChild(String(u"CBX_CTRY"), true));
    if (const String* ids = getSkinString(keyPrefix + u"T_CTRY_IDS"))
        splitList(*ids, countryIds, false);
    if (const String* items = getSkinString(keyPrefix + u"T_CTRY_ITEMS"))
        splitList(*items, countryItems, true);
}

void MPenGC2InputPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    findBaseChildren();
}

void MPenGC2InputPanel::selectStoredCountry()
{
    offerCountries(countryBox, countryIds, countryItems, storedCountry(skinRP));
}

// Only a null entry falls back to the default; the result is a copy, independent of the
// configuration.
String MPenGC2InputPanel::storedCountry(SkinRP* rp)
{
    ClientConfig* config = configOf(rp);
    const String* stored = config ? config->getCountry() : nullptr;
    return stored ? *stored : String(DEFAULT_COUNTRY);
}

void MPenGC2InputPanel::storeCountry(SkinRP* rp, const String& country)
{
    if (ClientConfig* config = configOf(rp))
        config->setCountry(country);
}

void MPenGC2InputPanel::offerCountries(ComboBox* box, const Vector& ids, const Vector& items, const String& country)
{
    if (!box || !box->popup)
        return;
    // Stops at the shorter list, so a name without an id is not offered. Names the box already has
    // are skipped, which keeps later openings from adding duplicates.
    for (int i = 0; i < ids.size() && i < items.size(); ++i)
        if (box->popup->indexOf(at(items, i)) < 0)
            box->addItem(*at(items, i), nullptr);
    const String* item = partner(ids, items, country);
    // The popup's index can differ from the list's, so the name is looked up there; -1 clears the
    // selection.
    box->select(item ? box->popup->indexOf(item) : -1, true);
}

// The range test covers selected == -1 (no choice). A shown name that the lists lack also gives
// null.
const String* MPenGC2InputPanel::chosenCountry(const ComboBox* box, const Vector& ids, const Vector& items)
{
    const String* item = nullptr;
    if (box && box->popup && box->selected >= 0 && box->selected < box->popup->items.size())
        item = &box->popup->itemAt(box->selected);
    return item ? partner(items, ids, *item) : nullptr;
}

String MPenGC2InputPanel::closingCountry(SkinRP* rp, const ComboBox* box, const Vector& ids, const Vector& items)
{
    // Only a country the user chose is stored: a box without one (the stored country is not offered) leaves the
    // stored country, which is then the one searched in.
    const String* chosen = chosenCountry(box, ids, items);
    if (!chosen)
        return storedCountry(rp);
    storeCountry(rp, *chosen);
    return *chosen;
}

void MPenGC2InputPanel::resetInput()
{
    if (MPenPanel* pen = penPanel())
        pen->setToolbarVisible(true, false, true);
    updateSearchButton();
    selectStoredCountry();
    if (cityField)
        cityField->requestFocus();
}

void MPenGC2InputPanel::updateSearchButton()
{
    // A district field, when present, decides alone. One character keeps the button disabled, two
    // enable it.
    TextField* field = districtField ? districtField : cityField;
    if (searchButton)
        searchButton->setDisabled(!field || field->getText().length() <= 1);
    repaint();
}

void MPenGC2InputPanel::fill(SearchParams& params)
{
    // Needs a city field; close checks for one before it calls this.
    params.searchText = cityField->getText();
}

void MPenGC2InputPanel::close(bool ok)
{
    setVisible(false);
    // Runs before ok is looked at, so a cancelled input also keeps the chosen country.
    const String country = closingCountry(skinRP, countryBox, countryIds, countryItems);
    if (!ui) {
        Log::getLog()->log(String(u"ui is null"), LOG_ERROR);
        return;
    }
    if (!ok) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    SearchParams* params = nullptr;
    if (cityField && cityField->getText().length() > 0) {
        // The record travels as a plain pointer inside the event value; the panel neither keeps
        // nor deletes it.
        params = new SearchParams;
        fill(*params);
        params->preferredCountry = country;
        params->country = country;
    }
    // The command may close the panel: this call is the panel's last touch of itself.
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(params), this);
}

int MPenGC2InputPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    // After a handled event close may have run and the panel may be gone, so the result is
    // returned without touching a member.
    if (InputDialogEvents::handle(id, source, flag, event, {cityField, districtField}, searchButton,
                                  [this] { updateSearchButton(); }, [this](bool ok) { close(ok); }))
        return 1;
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
