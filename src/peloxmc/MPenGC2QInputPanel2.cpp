// The second structured address input.
#include "peloxmc/MPenGC2QInputPanel2.h"

#include "mwt/TextField.h"
#include "peloxmc/SearchParams.h"

// Works as the base form does, but listens to the district field and overrides fill so that the
// record carries street and district.
void MPenGC2QInputPanel2::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenGC2InputPanel::initSkin(newParent, skinName);
    districtField = dynamic_cast<TextField*>(findOptionalChild(String(u"INP_DISTRICT")));
    if (districtField)
        districtField->listener = this;
}

void MPenGC2QInputPanel2::resetInput()
{
    MPenGC2InputPanel::resetInput();
    // The box has its names by now, so this adds none and only selects.
    selectStoredCountry();
}

void MPenGC2QInputPanel2::fill(SearchParams& params)
{
    params.street = cityField->getText();
    if (districtField)
        params.district = districtField->getText();
}
