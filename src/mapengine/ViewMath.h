// Integer helpers shared by the map views: truncation that saturates, wrapping 32-bit products, bit scans.
#pragma once

#include <cstdint>

class ViewMath {
public:
    // Truncation toward zero, saturated to the int range (NaN gives 0): views far beyond the map must not
    // turn into undefined conversions.
    static int truncInt(double v)
    {
        if (!(v == v)) return 0;
        if (v >= 2147483647.0) return INT32_MAX;
        if (v <= -2147483648.0) return INT32_MIN;
        return (int)v;
    }
    static int64_t truncLong(double v)
    {
        if (!(v == v)) return 0;
        if (v >= 9.2e18) return INT64_MAX;
        if (v <= -9.2e18) return INT64_MIN;
        return (int64_t)v;
    }

    // Two's-complement 32-bit arithmetic, as the device computed it.
    static int wrapMul(int a, int b) { return (int)((uint32_t)a * (uint32_t)b); }
    static int wrapAdd(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }
    static int wrapSub(int a, int b) { return (int)((uint32_t)a - (uint32_t)b); }
    static int wrapShl(int a, int n) { return (int)((uint32_t)a << n); }

    // d times the fixed-point factor m with binary point shift, the difference split into its high part
    // (d >> 16) and low 16 bits so that each product stays within 32 bits.
    static int fixedProduct(int d, int m, int shift)
    {
        int high = wrapMul(d >> 16, m);
        high = shift >= 16 ? high >> (shift - 16) : wrapShl(high, 16 - shift);
        int low = wrapMul(d & 0xFFFF, m);
        return wrapAdd(high, low >> shift);
    }

    // Index of the highest set bit; v must not be 0.
    static int highestBit(uint32_t v) { return 31 - __builtin_clz(v); }
};
