// Character classes and simple case mapping from generated run tables, looked up by binary search.
#include "platform/text/CharClass.h"

#include <cstddef>
#include <cstdint>

namespace plat {
namespace {

// Answers class and case questions about one 16-bit unit, ASCII by direct comparison and the rest
// by a binary search for the run that holds it. The class tests each pick bits out of what classOf
// returns, while toUpper and toLower add the delta of the run found. The search needs each table
// sorted by unit, with no overlapping runs.
struct ClassRun {
    uint16_t first;
    uint16_t last;
    uint8_t bits;
};

struct CaseRun {
    uint16_t first;
    uint16_t last;
    int32_t delta;
    uint8_t stride;
};

#include "platform/text/UnicodeTables.inc"

// The values are separate bits, so one unit can be in several classes: 'A' gives UPPER | ALPHA,
// which is 10.
enum : uint8_t { DIGIT = 1, UPPER = 2, LOWER = 4, ALPHA = 8, SPACE = 16 };

template <typename Run, size_t N>
const Run* findRun(const Run (&runs)[N], MCHAR c) {
    size_t lo = 0;
    size_t hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (runs[mid].last < c) {
            lo = mid + 1;
        } else if (runs[mid].first > c) {
            hi = mid;
        } else {
            return &runs[mid];
        }
    }
    return nullptr;
}

uint8_t classOf(MCHAR c) {
    // ASCII is by far the most common case.
    if (c < 0x80) {
        if (c >= '0' && c <= '9') return DIGIT;
        if (c >= 'A' && c <= 'Z') return UPPER | ALPHA;
        if (c >= 'a' && c <= 'z') return LOWER | ALPHA;
        if (c == ' ' || (c >= 9 && c <= 13)) return SPACE;
        return 0;
    }
    const ClassRun* run = findRun(CLASS_RUNS, c);
    return run ? run->bits : 0;
}

template <size_t N>
MCHAR mapCase(const CaseRun (&runs)[N], MCHAR c) {
    const CaseRun* run = findRun(runs, c);
    // Lying inside a run is not enough: with first 0x100 and stride 2, 0x102 is mapped but 0x101
    // comes back unchanged.
    if (!run || (c - run->first) % run->stride != 0) return c;
    return static_cast<MCHAR>(c + run->delta);
}

}  // namespace

bool isDigit(MCHAR c) { return classOf(c) & DIGIT; }
bool isUpper(MCHAR c) { return classOf(c) & UPPER; }
bool isLower(MCHAR c) { return classOf(c) & LOWER; }
bool isAlpha(MCHAR c) { return classOf(c) & ALPHA; }
bool isSpace(MCHAR c) { return classOf(c) & SPACE; }

MCHAR toUpper(MCHAR c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<MCHAR>(c - 32) : c;
    return mapCase(UPPER_RUNS, c);
}

MCHAR toLower(MCHAR c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<MCHAR>(c + 32) : c;
    return mapCase(LOWER_RUNS, c);
}

}  // namespace plat
