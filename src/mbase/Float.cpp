// Boxed float and the float conversions.
#include "mbase/Float.h"

#include <cstring>

#include "mbase/Double.h"

// Boxes a float, sends text conversions through Double and copies bits unchanged.
bool Float::instanceof(int classId) const {
    return classId == OID_FLOAT || Object::instanceof(classId);
}

String Float::toString() const {
    return toString(value);
}

String Float::toString(float f) {
    return Double::toString(static_cast<double>(f));
}

float Float::parseFloat(const String& s) {
    // Parsed in double precision first, then narrowed to float.
    return static_cast<float>(Double::parseDouble(s));
}

int32_t Float::floatToIntBits(float f) {
    int32_t bits;
    // Copying the bytes keeps the bit pattern without a pointer cast that breaks aliasing rules:
    // 1.0f gives 0x3F800000.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float Float::intBitsToFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
