// A parsed GGA sentence: time of day, position, fix quality, satellites and dilution, and the status they give.
#include "app/GgaSentence.h"

#include "mbase/Double.h"
#include "mbase/Integer.h"

namespace {

// Fields are counted from the one after the sentence's name, so the time is 0. Indexes 1 to 4 hold
// the latitude, its hemisphere, the longitude and its hemisphere.
constexpr int FIELD_TIME = 0;
constexpr int FIELD_LATITUDE = 1;
constexpr int FIELD_QUALITY = 5;
constexpr int FIELD_SATELLITES = 6;
constexpr int FIELD_DILUTION = 7;
constexpr int GPS_FIX = 1;
constexpr int DIFFERENTIAL_FIX = 2;
constexpr int MANY_SATELLITES = 6;

}  // namespace

bool GgaSentence::parse(const String& text)
{
    // A text that cannot be split leaves the earlier values in place.
    if (!splitFields(text))
        return false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    parseClock(fields[FIELD_TIME], hour, minute, second);
    // GGA carries a time of day without a date, so the day is a fixed placeholder and only the
    // clock part means anything.
    time.reset(new Date(1970, 1, 1, hour, minute, second));
    parsePosition(FIELD_LATITUDE);
    fixQualityField = Integer::parseInt(fields[FIELD_QUALITY]);
    satellites = Integer::parseInt(fields[FIELD_SATELLITES]);
    horizontalDilution = Double::parseDouble(fields[FIELD_DILUTION]);
    if (fixQualityField == GPS_FIX)
        status = satellites < MANY_SATELLITES ? 3 : 2;
    else if (fixQualityField == DIFFERENTIAL_FIX)
        status = satellites >= MANY_SATELLITES ? 4 : 3;
    else
        status = 1;
    return true;
}

int GgaSentence::getType() const { return GGA; }
