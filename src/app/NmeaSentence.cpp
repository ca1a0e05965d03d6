// One parsed NMEA-0183 sentence: field splitting and the shared coordinate, time and position reading.
#include "app/NmeaSentence.h"

#include "mbase/Double.h"
#include "mbase/Integer.h"

namespace {

// splitFields cuts the text into fields, and the other helpers read coordinates and clock digits
// out of such fields by position. The record is reused from one sentence to the next, so each
// parse has to overwrite or clear what the last one left.
constexpr double MINUTES_PER_DEGREE = 60.0;

}  // namespace

NmeaSentence::NmeaSentence() : time(new Date(int64_t{0})) {}

NmeaSentence::~NmeaSentence() = default;

bool NmeaSentence::parse(const String& text) { return splitFields(text); }

int NmeaSentence::getType() const { return BASE; }

int NmeaSentence::getStatus() const { return status; }

bool NmeaSentence::splitFields(const String& text)
{
    if (!text.startsWith(u'$'))
        return false;
    const int end = text.indexOf(u'*');
    if (end < 0)
        return false;
    int count = 0;
    int at = text.indexOf(u',');
    // A comma after the "*" belongs to no field.
    if (at >= 0 && at < end) {
        while (count < MAX_FIELDS) {
            int next = text.indexOf(u',', at + 1);
            // The last field ends at the "*", not at a comma: "$GPGGA,1,,3*47" gives "1", an empty
            // field and "3". Fields beyond MAX_FIELDS are dropped.
            if (next < 0 || next > end)
                next = end;
            text.substring(fields[count++], at + 1, next);
            if (next == end)
                break;
            at = next;
        }
    }
    // Fields a shorter sentence does not reach must not pass off an earlier sentence's data as its own.
    for (int i = count; i < MAX_FIELDS; ++i)
        fields[i].clear();
    status = 1;
    return true;
}

double NmeaSentence::parseCoordinate(const String& field)
{
    const int point = field.indexOf(u'.');
    if (point < 0)
        return 0.0;
    // For "4807.038" the point is at 4 and split is 2: 48 degrees plus 7.038 / 60, about 48.1173.
    const int split = point - 2;
    // No degree digits are left, so the whole field is minutes: "07.5" gives 0.125.
    if (split <= 0)
        return Double::parseDouble(field) / MINUTES_PER_DEGREE;
    const int whole = Integer::parseInt(field.substring(0, split));
    return whole + Double::parseDouble(field.substring(split)) * (1.0 / MINUTES_PER_DEGREE);
}

int NmeaSentence::twoDigits(const String& field, int from)
{
    int value = 0;
    for (int i = from; i < from + 2; ++i) {
        const MCHAR c = field.charAt(i);
        value = value * 10 + (c >= u'0' && c <= u'9' ? c - u'0' : 0);
    }
    return value;
}

void NmeaSentence::parseClock(const String& field, int& hour, int& minute, int& second)
{
    hour = twoDigits(field, 0);
    minute = twoDigits(field, 2);
    second = twoDigits(field, 4);
}

void NmeaSentence::parsePosition(int latitudeAt)
{
    // Anything but "S" or "W", an empty field included, counts as north or east. The field itself
    // has no sign, so the hemisphere supplies it after the conversion.
    const bool south = fields[latitudeAt + 1].equals(u"S");
    const bool west = fields[latitudeAt + 3].equals(u"W");
    longitude = parseCoordinate(fields[latitudeAt + 2]);
    longitudeHemisphere = west ? u'W' : u'E';
    if (west)
        longitude = -longitude;
    latitude = parseCoordinate(fields[latitudeAt]);
    latitudeHemisphere = south ? u'S' : u'N';
    if (south)
        latitude = -latitude;
}
