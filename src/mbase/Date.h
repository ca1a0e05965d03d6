// A calendar value over milliseconds since 1970 (UTC) with lazily computed fields and the long and short text forms.
#pragma once

#include <cstdint>

#include "mbase/Object.h"
#include "mbase/String.h"

class Date : public Object {
public:
    // Now.
    Date();
    explicit Date(int64_t millis);
    // Month 1 to 12; millisecond 0.
    Date(int year, int month, int day, int hour, int minute, int second);
    // Packed: year as two bytes high byte first, month from 0, day, hour, minute, second.
    explicit Date(const unsigned char* packed);

    bool equals(const Object* other) const override;
    bool instanceof(int classId) const override;
    // Long form into out, e.g. "Sun Jan 06 09:03:07 2008".
    virtual void toString(String& out);
    // Short form into out, e.g. "Jan 06 09:03:07:042" (the log's time stamp).
    virtual void format(String& out);
    // A new String with the short form (owned by the caller).
    virtual String* toShortString();
    using Object::toString;

    // Fields as UTC; out-of-range fields are normalised (month 13 is January of the next year, and so on);
    // a time past the 64-bit range stops at its nearer end.
    void setFields(int year, int month, int day, int hour, int minute, int second, int millisecond);
    int64_t getTime() const { return time; }
    int getYear();
    int getMonth();
    int getDate();
    int getDay();
    int getHours();
    int getMinutes();
    int getSeconds();
    int getMilliseconds();
    int compareTo(const Date& other) const;
    bool before(const Date& other) const { return time < other.time; }
    bool after(const Date& other) const { return time > other.time; }

private:
    void computeFields();

    int64_t time;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 0;
    bool fieldsStale = true;
};
