// Boxed double, its text forms and the arithmetic bit pattern the data streams carry.
#include "mbase/Double.h"

#include <cmath>

#include "platform/text/NumberText.h"

bool Double::instanceof(int classId) const {
    return classId == OID_DOUBLE || Object::instanceof(classId);
}

String Double::toString() const {
    return toString(value);
}

String Double::toString(double d) {
    return String(plat::gcvt(d, 16).c_str());
}

double Double::parseDouble(const String& s) {
    return plat::parseDouble(s.c_str(), static_cast<size_t>(s.length()));
}

int64_t Double::doubleToLongBits(double d) {
    if (d == 0.0) return 0;
    uint64_t bits = 0;
    if (d < 0) {
        bits = uint64_t(1) << 63;
        d = -d;
    }
    if (!std::isfinite(d)) {
        // Not carried by any data; kept well-formed: the highest exponent and mantissa fields.
        return static_cast<int64_t>(bits | 0x7FFFFFFFFFFFFFFFu);
    }
    int e = 0;
    double f = std::frexp(d, &e);
    double product = (f - 0.5) * 9007199254740992.0;  // 2^53
    uint64_t mantissa = product > 45035996273704944.0 ? 4503599627370495u : static_cast<uint64_t>(product);
    // Exponents outside the documented range wrap within the field.
    uint64_t exponent = static_cast<uint64_t>(e + 1076) & 0x7FF;
    bits |= (exponent << 52) | (mantissa & 0xFFFFFFFFFFFFFu);
    return static_cast<int64_t>(bits);
}

double Double::longBitsToDouble(int64_t bits) {
    if (bits == 0) return 0.0;
    uint64_t u = static_cast<uint64_t>(bits);
    uint64_t m = u & 0xFFFFFFFFFFFFFu;
    int e = static_cast<int>((u >> 52) & 0x7FF);
    double value = std::ldexp(0.5 + std::ldexp(static_cast<double>(m), -53), e - 1076);
    return (u >> 63) ? -value : value;
}

bool Double::isNaN(double d) {
    return std::isnan(d);
}

bool Double::isInfinite(double d) {
    return !std::isfinite(d);
}
