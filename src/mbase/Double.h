// Boxed double, double <-> text conversions and the bit pattern the data streams carry for doubles.
#pragma once

#include <cstdint>

#include "mbase/String.h"

class Double : public Object {
public:
    explicit Double(double value) : value(value) {}

    bool instanceof(int classId) const override;
    String toString() const override;

    // 16 significant digits in the classic "gcvt" form: fixed notation with trailing zeros removed but the
    // decimal point kept ("1.", "0.5", "-47.123456"), exponent form for magnitudes below 0.1 or of 10^16 and more
    // ("1.e+020", "1.5e-005").
    static String toString(double d);
    // Leading white space, a sign, digits, a fraction and an exponent; text after the number is ignored;
    // no number gives 0.0.
    static double parseDouble(const String& s);
    // The IEEE layout with the exponent field 54 higher (the IEEE pattern of d * 2^54): 1.0 is 0x4350000000000000.
    // Computed arithmetically; 0.0 and -0.0 give 0.
    static int64_t doubleToLongBits(double d);
    static double longBitsToDouble(int64_t bits);
    static bool isNaN(double d);
    // True for infinities and NaN.
    static bool isInfinite(double d);

private:
    double value;
};
