// The keypad's structured address input: street and district typed, the country chosen from the skin's lists; the
// earlier searches are read from "searchHistory" but neither stepped through nor written.
#pragma once

#include "peloxmc/MKeyGC2InputPanel.h"

class MKeyGC2QInputPanel : public MKeyGC2InputPanel {
public:
    // As the free-text input, the district field reporting to the input too.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Hides the input and stores the chosen country; OK reports code 4 with a SearchParams of street, district and
    // the country (none while the street is empty), Cancel code 5. Writes no history.
    void close(bool ok) override;

protected:
    bool stepsHistory() const override { return false; }
    // The country the record asks for: the chosen one, which is stored.
    virtual String closingCountry();
};
