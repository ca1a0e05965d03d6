// Boxed int and the int <-> text conversions.
#include "mbase/Integer.h"

#include <climits>
#include <cstdint>

#include "mbase/Character.h"
#include "mbase/Log.h"
#include "mbase/Long.h"
#include "mbase/Mcs.h"
#include "platform/text/CharClass.h"

// Boxes an int as an Object and converts ints to and from text and bytes. Formatting goes through
// appendTo, which widens the value and leaves the digits to Long. Parsing is done here, on
// separate decimal and hexadecimal paths that answer bad text with a number instead of an error.
bool Integer::equals(const Object* other) const {
    // The cast gives null for a null other or for an object of another type, so both compare
    // unequal.
    const Integer* i = dynamic_cast<const Integer*>(other);
    return i && i->value == value;
}

bool Integer::instanceof(int classId) const {
    return classId == OID_INTEGER || Object::instanceof(classId);
}

String Integer::toString() const {
    return toString(value);
}

String* Integer::toStringNew() const {
    String* s = new String();
    appendTo(*s, value, false);
    return s;
}

String Integer::toString(int n) {
    String s;
    // The longest result, -2147483648, has 11 characters.
    s.ensureCapacity(15);
    appendTo(s, n, false);
    return s;
}

void Integer::appendTo(String& s, int n, bool hex) {
    // In hexadecimal an int shows its own 32-bit pattern, not that of its 64-bit sign extension.
    Long::appendTo(s, hex ? static_cast<int64_t>(static_cast<uint32_t>(n)) : n, hex);
}

int Integer::parseInt(const String& s, int radix) {
    const MCHAR* text = s.c_str();
    int length = s.length();
    if (radix == 10) {
        int i = 0;
        while (i < length && plat::isSpace(text[i])) ++i;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        // 64 bits leave room for the step past the int range: value grows only while it is at most
        // 2^31, so it stays below 2^35. The clamps after the loop then turn 99999999999 into
        // INT_MAX.
        int64_t value = 0;
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
            // Saturate rather than wrap: the value cannot come back once out of range.
            if (value <= int64_t(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
        }
        if (negative) value = -value;
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
        return static_cast<int>(value);
    }
    if (radix == 16) {
        uint32_t value = 0;
        bool negative = false;
        for (int i = 0; i < length; ++i) {
            MCHAR c = Character::toUpperCase(text[i]);
            if (i == 0 && c == '-') {
                negative = true;
                continue;
            }
            uint32_t digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else {
                // Text from data files may hold anything: logged and answered with 0, never a stop.
                Log::getLog()->log(u"Integer::parseInt: not a hexadecimal number, answering 0", 4);
                return 0;
            }
            // Unsigned arithmetic drops the bits above 32, so only the last eight digits count:
            // 1FFFFFFFF ends as ffffffff, which is returned as -1.
            value = value * 16 + digit;
        }
        return static_cast<int>(negative ? 0u - value : value);
    }
    String message(u"Integer::parseInt: radix ");
    message.append(radix).append(u" is not supported, answering 0");
    Log::getLog()->log(message, 4);
    return 0;
}

int Integer::fromBytes(const uint8_t* b, int n) {
    if (!b || n <= 0) return 0;
    if (n > 4) n = 4;
    // The first byte is sign-extended and so decides the sign of the result. The bytes FF 38 with
    // n = 2 give -1, then the pattern ffffff38, which is -200.
    int32_t value = static_cast<int8_t>(b[0]);
    for (int i = 1; i < n; ++i) value = static_cast<int32_t>((static_cast<uint32_t>(value) << 8) | b[i]);
    return value;
}
