// The gesture library's tuning values, read from the registry, and the version text it writes there.
#include "GestureSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fs/RegistryHive.h"

namespace {

// Loads the tuning values from one registry key and writes a version text to the same key. Each
// value is judged by itself: if it is absent, of the wrong size or refused by its range, the field
// keeps what it held, so a partly filled key works. The version goes from the compile date through
// buildNumber and versionText to the registry.
const MCHAR* const kKey = u"Software\\Dravik\\DravikGesture";

// Reads a 4-byte value; false when it is absent or of another size.
bool readValue(plat::RegKey key, const MCHAR* name, uint32_t& value)
{
    uint32_t type = 0, size = sizeof value;
    // Read into a local first, so the caller's value changes only on success.
    uint32_t read = 0;
    if (plat::regQueryValue(key, name, &type, (uint8_t*)&read, &size) != 0 || size != sizeof value)
        return false;
    value = read;
    return true;
}

// Takes a value within [low, high] (high 0: no upper bound).
void readRange(plat::RegKey key, const MCHAR* name, uint32_t low, uint32_t high, uint32_t& setting)
{
    uint32_t value = 0;
    // With bounds 1 and 45, a stored 60 is ignored, not cut to 45.
    if (readValue(key, name, value) && value >= low && (high == 0 || value <= high))
        setting = value;
}

}  // namespace

void GestureSettings::read()
{
    plat::RegKey key = 0;
    if (plat::regOpenKey(plat::REG_ROOT_LOCAL_MACHINE, kKey, plat::REG_ACCESS_READ, key) != 0)
        return;
    readRange(key, u"TimeContinuous", 0, 0, timeContinuous);
    readRange(key, u"TimePanningHold", 0, 0, timePanningHold);
    readRange(key, u"TimeStopHold", 0, 0, timeStopHold);
    uint32_t trace = 0;
    // A stored value other than 1 turns tracing off; an absent one leaves it as it was.
    if (readValue(key, u"TraceLine", trace))
        traceLine = trace == 1;
    // The tap rectangle takes any size, up to 100 pixels.
    uint32_t value = 0;
    if (readValue(key, u"MiniRectWidth", value) && value != 0)
        miniRectWidth = std::min<uint32_t>(value, 100);
    if (readValue(key, u"MiniRectHeight", value) && value != 0)
        miniRectHeight = std::min<uint32_t>(value, 100);
    // The upper bound must not exceed GestureGeometry::kMaxPoints, the length of the recogniser's
    // point array.
    readRange(key, u"PointsStartMove", 1, 200, pointsStartMove);
    readRange(key, u"TimeStartMove", 1, 0, timeStartMove);
    readRange(key, u"LenStartMove", 1, 0, lenStartMove);
    readRange(key, u"Angle1", 1, 45, angle1);
    // classifyDirection caps its angle at 45, so 46 to 90 act like 45 here and for Angle3.
    readRange(key, u"Angle2", 1, 90, angle2);
    readRange(key, u"Angle3", 1, 90, angle3);
    readRange(key, u"ThreadPriority", 1, 0, threadPriority);
    readRange(key, u"YDistance", 1, 239, yDistance);
    readRange(key, u"ClickWidth1", 1, 99, clickWidth1);
    readRange(key, u"ClickWidth2", 1, 99, clickWidth2);
    plat::regCloseKey(key);
}

int GestureSettings::buildNumber(int day, int monthIndex, int year, int hour)
{
    year = std::max(year, 2000) & 0x1FFF;
    // Day 15, month index 5, year 2024 and hour 14 sum to 7562084, which leaves 25444; the hour
    // adds 4 and the last step 1, giving 25449. Days lie 10 apart and the hour part adds 1 to 8,
    // so neighbouring days do not overlap.
    int number = (day * 10 + monthIndex * 310 + year * 3720 + 31104) % 65536;
    return number + hour / 3 + 1;
}

int GestureSettings::thisBuildNumber()
{
    // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__;
    char month[4] = {date[0], date[1], date[2], 0};
    const char* found = std::strstr(kMonths, month);
    // Each name takes three letters: "Jun" is found at 15, which gives index 5.
    int monthIndex = found ? (int)(found - kMonths) / 3 : 0;
    // Days below 10 are padded with a space, which counts as a tens digit of 0.
    int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
    int year = (date[7] - '0') * 1000 + (date[8] - '0') * 100 + (date[9] - '0') * 10 + (date[10] - '0');
    const char* time = __TIME__;
    int hour = (time[0] - '0') * 10 + (time[1] - '0');
    return buildNumber(day, monthIndex, year, hour);
}

std::string GestureSettings::versionText(int buildNumber)
{
    char text[32];
    // Build 25449 gives "1.00.25449" where the locale's decimal sign is a point.
    std::snprintf(text, sizeof text, "%.2f.%d", 1.0, buildNumber);
    return text;
}

void GestureSettings::writeVersion()
{
    plat::RegKey key = 0;
    if (plat::regCreateKey(plat::REG_ROOT_LOCAL_MACHINE, kKey, key) != 0)
        return;
    std::string text = versionText(thisBuildNumber());
    // Widening char by char is enough for a text of digits and points.
    std::u16string wide(text.begin(), text.end());
    // The size is in bytes and includes the closing zero: 10 characters make 22.
    plat::regSetValue(key, u"Version", plat::REG_TYPE_TEXT, (const uint8_t*)wide.c_str(),
                      (uint32_t)((wide.size() + 1) * sizeof(char16_t)));
    plat::regCloseKey(key);
}
