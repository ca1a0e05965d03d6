// The structured address input.
#include "peloxmc/MPenGC2QInputPanel.h"

#include "mwt/TextField.h"
#include "peloxmc/SearchParams.h"

// Turns the base form into a structured one: once the base set-up has run, the extra fields report
// here, and fill sends street and district instead of free text.
void MPenGC2QInputPanel::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenGC2InputPanel::initSkin(newParent, skinName);
    districtField = dynamic_cast<TextField*>(findOptionalChild(String(u"INP_DISTRICT")));
    if (districtField)
        districtField->listener = this;
    provinceField = dynamic_cast<TextField*>(findCreatedChild(String(u"INP_PROVINCE"), true));
    if (provinceField)
        provinceField->listener = this;
}

void MPenGC2QInputPanel::fill(SearchParams& params)
{
    // The base close has already checked that cityField exists.
    params.street = cityField->getText();
    if (districtField)
        params.district = districtField->getText();
}
