// Boxed 32-bit integer and the int <-> text conversions.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Integer : public Object {
public:
    explicit Integer(int value) : value(value) {}
    Integer(const Integer& other) = default;
    Integer& operator=(const Integer& other) = default;

    int intValue() const { return value; }
    Integer& setValue(int v) { value = v; return *this; }
    // -1, 0 or 1 as the value is below, equal to or above n.
    int compareTo(int n) const { return value < n ? -1 : (value > n ? 1 : 0); }

    // True for another Integer holding the same value.
    bool equals(const Object* other) const override;
    int hashCode() const override { return value; }
    bool instanceof(int classId) const override;
    String toString() const override;
    // A new heap String with the value in decimal; the caller deletes it.
    String* toStringNew() const;

    // n in decimal.
    static String toString(int n);
    // Appends n in decimal, or with hex its 32-bit pattern in lower-case hexadecimal (-1 gives ffffffff).
    static void appendTo(String& s, int n, bool hex = false);
    // Radix 10: leading white space and a sign allowed, stops at the first non-digit, 0 without a number
    // (values beyond the int range saturate). Radix 16: an optional leading '-', then digits 0-9, a-f, A-F,
    // modulo 2^32. Text that breaks these rules, and any other radix, gives 0 and is logged; it never stops the program.
    static int parseInt(const String& s, int radix = 10);
    // The big-endian signed value of the first n bytes (n clamped to 1..4; n <= 0 gives 0 and reads nothing).
    static int fromBytes(const uint8_t* b, int n);

private:
    int value;
};
