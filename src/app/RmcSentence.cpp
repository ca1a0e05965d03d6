// A parsed RMC sentence: date and time, validity, position, speed in km/h, course and magnetic variation.
#include "app/RmcSentence.h"

#include "mbase/Double.h"

namespace {

constexpr int FIELD_TIME = 0;
constexpr int FIELD_VALIDITY = 1;
constexpr int FIELD_LATITUDE = 2;
constexpr int FIELD_SPEED = 6;
constexpr int FIELD_COURSE = 7;
constexpr int FIELD_DATE = 8;
constexpr int FIELD_VARIATION = 9;
constexpr int CENTURY = 2000;
// Knots to km/h as the receivers' users know it.
constexpr double KMH_PER_KNOT = 1.85;

}  // namespace

bool RmcSentence::parse(const String& text)
{
    if (!splitFields(text))
        return false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    parseClock(fields[FIELD_TIME], hour, minute, second);
    const String& date = fields[FIELD_DATE];
    time.reset(new Date(CENTURY + twoDigits(date, 4), twoDigits(date, 2), twoDigits(date, 0), hour, minute, second));
    parsePosition(FIELD_LATITUDE);
    isVoid = fields[FIELD_VALIDITY].equals(u"V") ? 1 : 0;
    speed = Double::parseDouble(fields[FIELD_SPEED]) * KMH_PER_KNOT;
    course = Double::parseDouble(fields[FIELD_COURSE]);
    if (fields[FIELD_VARIATION].length() > 0)
        magneticVariation = Double::parseDouble(fields[FIELD_VARIATION]);
    status = isVoid ? 1 : 2;
    return true;
}

int RmcSentence::getType() const { return RMC; }
