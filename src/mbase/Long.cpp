// 64-bit integer <-> text conversions.
#include "mbase/Long.h"

#include "mbase/Mcs.h"
#include "platform/text/NumberText.h"

// Formats through a stack buffer and parses with the platform's routine. Hexadecimal takes the
// unsigned pattern, so -1 gives sixteen f digits.
void Long::appendTo(String& s, int64_t n, bool hex) {
    char digits[NUMBER_DIGITS_SIZE];
    if (hex) {
        u64ToDigits(static_cast<uint64_t>(n), digits, sizeof digits, 16);
    } else {
        i64ToDigits(n, digits, sizeof digits, 10);
    }
    s.append(digits);
}

int64_t Long::parseLong(const String& s) {
    return plat::parseLong(s.c_str(), static_cast<size_t>(s.length()));
}
