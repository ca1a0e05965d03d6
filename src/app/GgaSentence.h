// A parsed GGA sentence (fix data): time, position, fix quality, satellites in use and horizontal dilution.
#pragma once

#include "app/NmeaSentence.h"

class GgaSentence : public NmeaSentence {
public:
    bool parse(const String& text) override;
    int getType() const override;

    int fixQualityField = 0;
    int satellites = 0;
    double horizontalDilution = 0.0;
};
