// A parsed RMC sentence (recommended minimum data): date and time, validity, position, speed, course, variation.
#pragma once

#include "app/NmeaSentence.h"

class RmcSentence : public NmeaSentence {
public:
    bool parse(const String& text) override;
    int getType() const override;

    int isVoid = 1;
    // km/h.
    double speed = 0.0;
    // Degrees.
    double course = 0.0;
    double magneticVariation = 0.0;
};
