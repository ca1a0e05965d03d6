// Parses NMEA-0183 text into its reused GGA or RMC record, and tells the kind of a sentence in raw data.
#include "app/NmeaParser.h"

namespace {

// "$", two talker characters, three identifier characters.
constexpr int TYPE_AT = 3;
constexpr int TYPE_LENGTH = 3;

template <typename Unit>
int kindOf(const Unit* text, int most)
{
    for (int i = 0; i < most; ++i) {
        // A 0 at index 0 is passed over; from index 1 on it ends the search.
        if (text[i] == 0 && i > 0)
            return NmeaParser::OTHER;
        if (text[i] != '$')
            continue;
        // Six characters are needed from the "$" on: with most at 10, a "$" at 4 still fits and
        // one at 5 does not.
        if (i + TYPE_AT + TYPE_LENGTH > most)
            return NmeaParser::OTHER;
        const Unit* type = text + i + TYPE_AT;
        if (type[0] == 'G' && type[1] == 'G' && type[2] == 'A')
            return NmeaParser::KIND_GGA;
        if (type[0] == 'R' && type[1] == 'M' && type[2] == 'C')
            return NmeaParser::KIND_RMC;
        // The first "$" decides. A GGA sentence behind one of another type is not looked for.
        return NmeaParser::OTHER;
    }
    return NmeaParser::OTHER;
}

}  // namespace

NmeaSentence* NmeaParser::parse(const String& text)
{
    if (!text.startsWith(u'$') || text.length() < TYPE_AT + TYPE_LENGTH)
        return nullptr;
    NmeaSentence* record = nullptr;
    if (text.regionMatches(true, TYPE_AT, u"GGA", 0, TYPE_LENGTH))
        record = &gga;
    else if (text.regionMatches(true, TYPE_AT, u"RMC", 0, TYPE_LENGTH))
        record = &rmc;
    if (!record)
        return nullptr;
    // "$GPGGA" gives the talker "GP". It is stored before the fields are parsed, so a failed parse
    // also leaves it changed.
    text.substring(record->talker, 1, TYPE_AT);
    return record->parse(text) ? record : nullptr;
}

int NmeaParser::sentenceKind(const MCHAR* text, int most) { return kindOf(text, most); }

int NmeaParser::sentenceKind(const uint8_t* data, int most) { return kindOf(data, most); }
