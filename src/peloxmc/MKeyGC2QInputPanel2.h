// The keypad's structured address input for the configured country: as the structured input, without a country
// choice of its own.
#pragma once

#include "peloxmc/MKeyGC2QInputPanel.h"
#include "peloxmc/MPenGC2InputPanel.h"

class MKeyGC2QInputPanel2 : public MKeyGC2QInputPanel {
protected:
    // The stored country ("za" without one); the country box is not read and nothing is stored.
    String closingCountry() override { return MPenGC2InputPanel::storedCountry(skinRP); }
};
