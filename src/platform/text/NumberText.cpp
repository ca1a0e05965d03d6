// Locale-independent number texts: the "gcvt" form of doubles and wcstod/wcstoll-style parsing of UTF-16 text.
#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "platform/text/CharClass.h"

namespace plat {
namespace {

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

size_t skipSpace(const MCHAR* text, size_t length) {
    size_t i = 0;
    while (i < length && isSpace(text[i])) ++i;
    return i;
}

// Plain decimal text of at most 15 digits and no exponent, read as strtod reads it: the digits make an integer
// below 2^53 and their power of ten is exact, so one division rounds correctly. False for any other text.
bool readShortDecimal(const MCHAR* text, size_t start, size_t length, double& value, size_t& end) {
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = start;
    const bool negative = i < length && text[i] == '-';
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    uint64_t digits = 0;
    int count = 0;
    int fraction = 0;
    bool point = false;
    for (; i < length; ++i) {
        const MCHAR c = text[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15) return false;
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // An exponent, or the "x" of a prefix that is not read as hexadecimal, takes the general way.
    if (count == 0 || (i < length && (text[i] == 'e' || text[i] == 'E' || text[i] == 'x' || text[i] == 'X')))
        return false;
    const double magnitude = static_cast<double>(digits) / powers[fraction];
    value = negative ? -magnitude : magnitude;
    end = i;
    return true;
}

}  // namespace

std::string gcvt(double d, int digits) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;

    std::string sign = std::signbit(d) ? "-" : "";
    std::string mantissa;  // the significant digits, exactly `digits` of them
    int exponent = 0;
    if (d == 0) {
        // Zero counts as having the decimal exponent -1, which gives the fixed form "0.".
        mantissa.assign(digits, '0');
        exponent = -1;
    } else {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific, digits - 1);
        std::string sci(buf, res.ptr);
        size_t e = sci.find('e');
        for (size_t i = 0; i < e; ++i) {
            if (sci[i] != '.') mantissa += sci[i];
        }
        exponent = std::atoi(sci.c_str() + e + 1);
    }

    std::string out = sign;
    if (exponent < -1 || exponent > digits - 1) {
        out += mantissa[0];
        out += '.';
        out += mantissa.substr(1);
        while (out.back() == '0') out.pop_back();
        std::string exp = std::to_string(std::abs(exponent));
        while (exp.size() < 3) exp.insert(exp.begin(), '0');
        out += exponent < 0 ? "e-" : "e+";
        out += exp;
        return out;
    }
    if (exponent == -1) {
        out += "0.";
        out += mantissa;
    } else {
        out += mantissa.substr(0, exponent + 1);
        out += '.';
        out += mantissa.substr(exponent + 1);
    }
    while (out.back() == '0') out.pop_back();
    return out;
}

double parseDouble(const MCHAR* text, size_t length, size_t* used) {
    if (used) *used = 0;
    if (!text) return 0.0;
    size_t start = skipSpace(text, length);
    double value = 0.0;
    size_t end = 0;
    if (readShortDecimal(text, start, length, value, end)) {
        if (used) *used = end;
        return value;
    }
    // Only ASCII can belong to a number: the narrowed copy stops at the first other unit.
    std::string ascii;
    for (size_t i = start; i < length && text[i] != 0 && text[i] < 0x80; ++i) ascii += static_cast<char>(text[i]);
    if (ascii.empty()) return 0.0;
    // Decimal only: a "0x" prefix is the number 0 followed by other text, not a hexadecimal number.
    size_t digits = ascii[0] == '+' || ascii[0] == '-' ? 1 : 0;
    if (ascii.size() > digits + 1 && ascii[digits] == '0' && (ascii[digits + 1] == 'x' || ascii[digits + 1] == 'X')) {
        ascii.resize(digits + 1);
    }
    char* stop = nullptr;
    value = strtod_l(ascii.c_str(), &stop, cLocale());
    if (stop == ascii.c_str()) return 0.0;
    if (used) *used = start + static_cast<size_t>(stop - ascii.c_str());
    return value;
}

int64_t parseLong(const MCHAR* text, size_t length, size_t* used) {
    if (used) *used = 0;
    if (!text) return 0;
    size_t i = skipSpace(text, length);
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t firstDigit = i;
    uint64_t magnitude = 0;
    // The largest magnitude the result can hold; beyond it the value saturates.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    bool saturated = false;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = text[i] - '0';
        if (saturated || magnitude > (limit - digit) / 10) {
            saturated = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (i == firstDigit) return 0;
    if (used) *used = i;
    if (saturated) return negative ? INT64_MIN : INT64_MAX;
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace plat
