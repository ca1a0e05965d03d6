// The keypad's structured address input.
#include "peloxmc/MKeyGC2QInputPanel.h"

#include "mwt/TextField.h"
#include "peloxmc/MPenGC2InputPanel.h"
#include "peloxmc/SearchParams.h"

// Builds a SearchParams from a typed street and district when the keypad confirms. The panel
// listens to the district field as well, and close gets the country through the overridable
// closingCountry before handing the record to report.
void MKeyGC2QInputPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MKeyGC2InputPanel::initSkin(newParent, skinName);
    if (districtField)
        districtField->listener = this;
}

String MKeyGC2QInputPanel::closingCountry()
{
    return MPenGC2InputPanel::closingCountry(skinRP, countryBox, countryIds, countryItems);
}

void MKeyGC2QInputPanel::close(bool ok)
{
    setVisible(false);
    // Called before ok is tested, so the country step runs on Cancel too.
    const String country = closingCountry();
    SearchParams* params = nullptr;
    if (ok && textField && textField->getText().length() > 0) {
        params = new SearchParams;
        params->street = textField->getText();
        if (districtField)
            params->district = districtField->getText();
        params->preferredCountry = country;
        params->country = country;
    }
    report(ok, params);
}
