// Splits a text at a separator character into its fields, empty ones kept.
#pragma once

#include <vector>

#include "mbase/String.h"

// The parts of text between the separators, empty ones kept: n separators give n + 1 parts.
std::vector<String> splitText(const String& text, MCHAR separator);
