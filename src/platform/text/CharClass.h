// Unicode character classes and simple case mapping for the Basic Multilingual Plane (surrogates have none).
#pragma once

#include "platform/PlatformTypes.h"

namespace plat {

// Decimal digits of every script (general category Nd).
bool isDigit(MCHAR c);
// Category Lu.
bool isUpper(MCHAR c);
// Category Ll.
bool isLower(MCHAR c);
// Letters of every kind (categories Lu, Ll, Lt, Lm, Lo).
bool isAlpha(MCHAR c);
// The Unicode White_Space property (tab to carriage return, blank, no-break spaces, line separators, ...).
bool isSpace(MCHAR c);
// Simple one-to-one mappings; c itself when it has none within the plane.
MCHAR toUpper(MCHAR c);
MCHAR toLower(MCHAR c);

}  // namespace plat
