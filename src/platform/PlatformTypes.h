// Basic types shared by the platform layer and the system: the 16-bit text unit and pointer-sized words.
#pragma once

#include <cstdint>

// One UTF-16 code unit; all text of the system is held in arrays of it.
typedef char16_t MCHAR;

// A word that can carry a pointer: message parameters, pipe arguments, listener and call-back words.
typedef intptr_t MWORD;
typedef uintptr_t MUWORD;
