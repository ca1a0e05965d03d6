// Boxed float and the float conversions (text through Double, bits as plain IEEE single precision).
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Float : public Object {
public:
    explicit Float(float value) : value(value) {}

    bool instanceof(int classId) const override;
    String toString() const override;

    // Double::toString of f widened to double.
    static String toString(float f);
    static float parseFloat(const String& s);
    static int32_t floatToIntBits(float f);
    static float intBitsToFloat(int32_t bits);

private:
    float value;
};
