// Parses NMEA-0183 text into one of its two reused records, GGA or RMC; tells the kind of a sentence in raw data.
#pragma once

#include <cstdint>

#include "app/GgaSentence.h"
#include "app/RmcSentence.h"

class NmeaParser {
public:
    enum Kind { OTHER = 0, KIND_GGA = 1, KIND_RMC = 2 };

    virtual ~NmeaParser() = default;

    // The filled record, valid until the next parse of the same type; null for anything but a GGA or RMC sentence
    // (the identifier's case does not matter, and the checksum after "*" is not checked).
    virtual NmeaSentence* parse(const String& text);

    // The kind of the first sentence that starts within the first most characters ("$", two talker characters,
    // then "GGA" or "RMC"); a 0 ends the search.
    static int sentenceKind(const MCHAR* text, int most);
    static int sentenceKind(const uint8_t* data, int most);

private:
    GgaSentence gga;
    RmcSentence rmc;
};
