// The keypad's free-text address input.
#include "peloxmc/MKeyGC2InputPanel.h"

#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mwt/ComboBox.h"
#include "mwt/MwtClassIds.h"
#include "mwt/TextField.h"
#include "peloxmc/MPenGC2InputPanel.h"
#include "peloxmc/SearchParams.h"
#include "peloxmc/UICommand.h"

namespace {

// Offers the countries from two skin lists, keeps the OK key in step with the typing and, on
// closing, packs text and country into a record for the command. initSkin sets up the box and the
// lists, so it has to run before activate and close.
constexpr int LOG_ERROR = 4;

} // namespace

MKeyGC2InputPanel::~MKeyGC2InputPanel()
{
    // The argument true deletes the strings along with the entries, as the vectors own them.
    countryIds.removeAllElements(true);
    countryItems.removeAllElements(true);
}

void MKeyGC2InputPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    findInputChildren();
    // When the skin has this field, testedField returns it in place of the text field.
    districtField = dynamic_cast<TextField*>(findOptionalChild(String(u"INP_DISTRICT")));
    countryBox = dynamic_cast<ComboBox*>(findCreatedChild(String(u"CBX_CTRY"), true));
    if (const String* ids = getSkinString(keyPrefix + u"T_CTRY_IDS"))
        MPenGC2InputPanel::splitList(*ids, countryIds, false);
    if (const String* items = getSkinString(keyPrefix + u"T_CTRY_ITEMS"))
        MPenGC2InputPanel::splitList(*items, countryItems, true);
}

void MKeyGC2InputPanel::activate()
{
    MKeyHistoryInputPanel::activate();
    MPenGC2InputPanel::offerCountries(countryBox, countryIds, countryItems, MPenGC2InputPanel::storedCountry(skinRP));
}

int MKeyGC2InputPanel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    // The toolkit's own fields report their keys as themselves, native ones through their peers.
    const bool field = source && (source == textField || source == districtField || source->instanceof(OID_AWTPEER));
    // Updating the OK key does not use up the event, which still reaches the base class.
    if (id == Event::KEY_RELEASED && field)
        updateOkKey();
    return MKeyHistoryInputPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MKeyGC2InputPanel::report(bool ok, SearchParams* params)
{
    // With no command to take the record over, it is deleted here; after Cancel it is null, which
    // delete accepts.
    if (!ui) {
        delete params;
        return;
    }
    // The command may close the input: this call is its last touch of itself.
    if (ok)
        ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(params), this);
    else
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
}

void MKeyGC2InputPanel::close(bool ok)
{
    setVisible(false);
    // Runs for Cancel as well, so the country choice is kept even when the search is dropped.
    const String country = MPenGC2InputPanel::closingCountry(skinRP, countryBox, countryIds, countryItems);
    SearchParams* params = nullptr;
    Log* log = Log::getLog();
    if (ok) {
        const String text = textField ? textField->getText() : String();
        params = new SearchParams;
        params->searchText = text;
        params->preferredCountry = country;
        params->country = country;
        log->log(String(u"MKeyGC2InputPanel::close: ") + text, LOG_ERROR);
        // Only a confirmed text enters the history, and it does so before report, after which the
        // input may be gone.
        rememberText();
    }
    log->log(String(u"MKeyGC2InputPanel::close(2): ") + (ok ? 1 : 0), LOG_ERROR);
    report(ok, params);
}
