// A found place's symbol item as result lists and tables hold it: the symbol icon and whether a loader waits for it.
#pragma once

#include "peloxmc/MMCSymbolImage.h"

class MWTComponent;

// Answers the class id of MMCSymbolImage.
class MMCLocation : public MMCSymbolImage {
public:
    MMCLocation() = default;

    // While the strip is missing, hides the widget as well.
    MImageLib* getImage() override;
    // A widget that is to show this item: while a loader waits for the strip it stays hidden and is remembered, so
    // that the loader shows it once every icon of its list has arrived; then as a symbol item does.
    void attachTo(MWTComponent* widget) override;

    // True while a loader waits for this item's strip.
    bool pending = false;
    // Borrowed; remembered while the strip is missing.
    MWTComponent* widget = nullptr;
};
