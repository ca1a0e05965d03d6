// The keypad's free-text address input: the place typed with the number pad, the country chosen from the skin's
// paired lists, the earlier searches in the history file "searchHistory"; confirmed, it goes to the search command
// as a SearchParams record.
#pragma once

#include "mbase/Vector.h"
#include "peloxmc/MKeyHistoryInputPanel.h"

class ComboBox;
class SearchParams;

class MKeyGC2InputPanel : public MKeyHistoryInputPanel {
public:
    MKeyGC2InputPanel() = default;
    ~MKeyGC2InputPanel() override;

    // The map widget's set-up, then the text field, the district field when the skin has one, the indicator, the
    // country box, the country lists from "T_CTRY_IDS" and "T_CTRY_ITEMS", and the soft keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // As every input, then the country box filled with the names it lacks and the stored country selected.
    void activate() override;
    // A key released in a field updates the OK key; then as every input.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hides the input and stores the chosen country (the pen input's default without one); with OK a SearchParams
    // of the typed text and the country, the text added to the history and the file written; code 4 with the
    // record, or 5.
    void close(bool ok) override;

    TextField* getDistrictField() const { return districtField; }
    ComboBox* getCountryBox() const { return countryBox; }

protected:
    const MCHAR* historyName() const override { return u"searchHistory"; }
    TextField* testedField() const override { return districtField ? districtField : textField; }
    // The command gets code 4 with params (taken over by it), or 5 with none when not ok.
    void report(bool ok, SearchParams* params);

    TextField* districtField = nullptr;
    ComboBox* countryBox = nullptr;
    // Strings, owned.
    Vector countryIds{4};
    Vector countryItems{4};
};
