// The second structured address input: street and district, the country selected again on every opening.
#pragma once

#include "peloxmc/MPenGC2InputPanel.h"

class MPenGC2QInputPanel2 : public MPenGC2InputPanel {
public:
    MPenGC2QInputPanel2() = default;

    // The base form's set-up, then the district field.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The base form's opening, then the stored country selected once more.
    void resetInput() override;

protected:
    // The city field's text as the street, the district field's as the district.
    void fill(SearchParams& params) override;
};
