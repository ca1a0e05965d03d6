// Calendar fields over UTC milliseconds since 1970, computed with the proleptic Gregorian calendar.
#include "mbase/Date.h"

#include "mbase/ClassIds.h"
#include "mbase/System.h"
#include "mbase/SystemContext.h"

namespace {

constexpr int64_t kMillisPerDay = 86400000LL;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1970-01-01 to the given date (month 1 to 12).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

void appendTwoDigits(String& out, int value) {
    if (value < 10) out.append(u'0');
    out.append(value);
}

// The names come from the system context when there is one, so that they can be translated.
void appendDayName(String& out, int dayOfWeek) {
    SystemContext* context = System::getSystemContext();
    if (context) {
        out.append(context->dayNames[dayOfWeek]);
        return;
    }
    out.append(SystemContext::DAY_NAMES[dayOfWeek]);
}

void appendMonthName(String& out, int month) {
    SystemContext* context = System::getSystemContext();
    if (context) {
        out.append(context->monthNames[month]);
        return;
    }
    out.append(SystemContext::MONTH_NAMES[month]);
}

// " dd hh:mm:ss", shared by the long and the short form.
void appendDayAndClock(String& out, int day, int hour, int minute, int second) {
    out.append(u' ');
    appendTwoDigits(out, day);
    out.append(u' ');
    appendTwoDigits(out, hour);
    out.append(u':');
    appendTwoDigits(out, minute);
    out.append(u':');
    appendTwoDigits(out, second);
}

}  // namespace

Date::Date() : time(System::currentTimeMillis()) {}

Date::Date(int64_t millis) : time(millis) {}

Date::Date(int year, int month, int day, int hour, int minute, int second) : time(0) {
    setFields(year, month, day, hour, minute, second, 0);
}

Date::Date(const unsigned char* packed) : time(0) {
    setFields((packed[0] << 8) | packed[1], packed[2] + 1, packed[3], packed[4], packed[5], packed[6], 0);
}

bool Date::equals(const Object* other) const {
    // Class ids repeat across packages: the C++ type test confirms what the id says.
    if (!other || !other->instanceof(OID_DATE)) return false;
    const Date* date = dynamic_cast<const Date*>(other);
    return date && date->time == time;
}

bool Date::instanceof(int classId) const { return classId == OID_DATE || Object::instanceof(classId); }

void Date::setFields(int y, int mo, int d, int h, int mi, int s, int ms) {
    // Every field may lie outside its range; the overflow carries into the next larger unit.
    const int64_t monthIndex = static_cast<int64_t>(mo) - 1;
    const int64_t fullYear = static_cast<int64_t>(y) + floorDiv(monthIndex, 12);
    const int64_t monthInYear = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysFromCivil(fullYear, monthInYear, 1) + (static_cast<int64_t>(d) - 1);
    const int64_t clock = static_cast<int64_t>(h) * 3600000LL + static_cast<int64_t>(mi) * 60000LL +
                          static_cast<int64_t>(s) * 1000LL + ms;
    // Years beyond about 292 million pass the 64-bit range: the time stops at its nearer end.
    int64_t dayMillis;
    if (__builtin_mul_overflow(days, kMillisPerDay, &dayMillis) || __builtin_add_overflow(dayMillis, clock, &time))
        time = days < 0 ? INT64_MIN : INT64_MAX;
    fieldsStale = true;
}

void Date::computeFields() {
    if (!fieldsStale) return;
    const int64_t days = floorDiv(time, kMillisPerDay);
    // From the remainder, because days * kMillisPerDay passes the 64-bit range near its lower end.
    int64_t msOfDay = time % kMillisPerDay;
    if (msOfDay < 0) msOfDay += kMillisPerDay;
    int64_t fullYear;
    civilFromDays(days, fullYear, month, day);
    year = static_cast<int>(fullYear);
    hour = static_cast<int>(msOfDay / 3600000);
    minute = static_cast<int>(msOfDay / 60000 % 60);
    second = static_cast<int>(msOfDay / 1000 % 60);
    millisecond = static_cast<int>(msOfDay % 1000);
    // 1970-01-01 was a Thursday.
    dayOfWeek = static_cast<int>((days % 7 + 11) % 7);
    fieldsStale = false;
}

int Date::getYear() {
    computeFields();
    return year;
}

int Date::getMonth() {
    computeFields();
    return month;
}

int Date::getDate() {
    computeFields();
    return day;
}

int Date::getDay() {
    computeFields();
    return dayOfWeek;
}

int Date::getHours() {
    computeFields();
    return hour;
}

int Date::getMinutes() {
    computeFields();
    return minute;
}

int Date::getSeconds() {
    computeFields();
    return second;
}

int Date::getMilliseconds() {
    computeFields();
    return millisecond;
}

int Date::compareTo(const Date& other) const {
    if (time > other.time) return 1;
    if (time < other.time) return -1;
    return 0;
}

void Date::toString(String& out) {
    computeFields();
    out.clear();
    appendDayName(out, dayOfWeek);
    out.append(u' ');
    appendMonthName(out, month);
    appendDayAndClock(out, day, hour, minute, second);
    out.append(u' ').append(year);
}

void Date::format(String& out) {
    computeFields();
    out.clear();
    appendMonthName(out, month);
    appendDayAndClock(out, day, hour, minute, second);
    out.append(u':');
    if (millisecond < 100) out.append(u'0');
    if (millisecond < 10) out.append(u'0');
    out.append(millisecond);
}

String* Date::toShortString() {
    String* text = new String;
    format(*text);
    return text;
}
