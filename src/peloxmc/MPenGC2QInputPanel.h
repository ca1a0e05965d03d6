// The structured address input: street and district, with a province field that is shown only.
#pragma once

#include "peloxmc/MPenGC2InputPanel.h"

class MPenGC2QInputPanel : public MPenGC2InputPanel {
public:
    MPenGC2QInputPanel() = default;

    // The base form's set-up, then the district and province fields.
    void initSkin(MWTComponent* parent, const String* skinName) override;

    // Shown for the user's orientation; its text is never sent.
    TextField* provinceField = nullptr;

protected:
    // The city field's text as the street, the district field's as the district.
    void fill(SearchParams& params) override;
};
