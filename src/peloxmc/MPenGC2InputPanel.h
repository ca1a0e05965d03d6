// The address input of the free-text search: the place the user types, the country chosen from the skin's paired
// lists; confirmed, it goes to the geocoding command as a SearchParams record.
#pragma once

#include "mbase/Vector.h"
#include "peloxmc/MCDialog.h"

class ComboBox;
class MPenPanel;
class SearchParams;
class SkinRP;
class TextField;

class MPenGC2InputPanel : public MCDialog {
public:
    // The country sent when none is chosen or stored.
    static constexpr const MCHAR* DEFAULT_COUNTRY = u"za";

    // Cacheable: the pen panel keeps it hidden for the next opening.
    MPenGC2InputPanel();
    ~MPenGC2InputPanel() override;

    // The map widget's skin, then the fields, the search button (disabled), the country box and the country lists.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A key released in a field updates the search button; Enter confirms while the button is enabled, Escape
    // cancels; "BTN_CANCEL" cancels, the search button confirms while enabled.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void onShow() override {}

    // On every opening: the input screen mode, the button, the country box filled (first time) and the stored
    // country selected, the focus in the city field.
    virtual void resetInput();
    // Enabled while the district field (else the city field) holds more than one character.
    virtual void updateSearchButton();
    // Hides the panel, stores the chosen country in "country" (a box without a listed choice leaves the stored one)
    // and reports: code 4 with a new SearchParams (null when the city field is empty), or 5.
    virtual void close(bool ok);

    // The partner of a value in the paired country lists (searched from the end), or null.
    const String* countryItemOf(const String& id) const { return partner(countryIds, countryItems, id); }
    const String* countryIdOf(const String& item) const { return partner(countryItems, countryIds, item); }

    // Appends the "|"-separated, trimmed tokens of text to into (new Strings), except "0" and, for item texts,
    // "NOIMG".
    static void splitList(const String& text, Vector& into, bool itemTexts);
    static const String* partner(const Vector& from, const Vector& to, const String& value);
    // The country stored in the configuration of the application rp runs (DEFAULT_COUNTRY when none), and storing
    // one there.
    static String storedCountry(SkinRP* rp);
    static void storeCountry(SkinRP* rp, const String& country);
    // Adds to box (first time: all of them) the names of the paired lists it lacks and selects the name of country
    // (none when the lists lack it).
    static void offerCountries(ComboBox* box, const Vector& ids, const Vector& items, const String& country);
    // The id of the name box shows, by the paired lists; null without one.
    static const String* chosenCountry(const ComboBox* box, const Vector& ids, const Vector& items);
    // As an input closes: the country chosen in box is stored and answered; without a choice the stored country
    // stays and is answered.
    static String closingCountry(SkinRP* rp, const ComboBox* box, const Vector& ids, const Vector& items);

    TextField* districtField = nullptr;
    TextField* cityField = nullptr;
    MWTComponent* searchButton = nullptr;
    ComboBox* countryBox = nullptr;
    // Strings, owned.
    Vector countryIds{4};
    Vector countryItems{4};

protected:
    // The children and lists of the base form; the structured forms run it again after their own.
    void findBaseChildren();
    // The stored country selected in the box (the first opening fills the box).
    void selectStoredCountry();
    // Puts the city field's text into the record; the structured forms use street and district.
    virtual void fill(SearchParams& params);
    // The pen panel this panel lies in, or null.
    MPenPanel* penPanel();
};
