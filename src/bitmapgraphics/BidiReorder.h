// BiDi reordering of one paragraph from logical to visual order, with Arabic shaping and mirroring.
#pragma once

#include "platform/PlatformTypes.h"

namespace MDIG {

// Bidirectional type codes: the low byte numbers the type, the high byte carries its flags.
enum BidiType {
    BIDI_LTR_FLAG = 0x100,
    BIDI_RTL_FLAG = 0x200,
    BIDI_STRONG_FLAG = 0x400,
    BIDI_WEAK_FLAG = 0x800,
    BIDI_NEUTRAL_FLAG = 0x1000,
    BIDI_L = 0x501,
    BIDI_LRE = 0x502,
    BIDI_LRO = 0x503,
    BIDI_R = 0x604,
    BIDI_AL = 0x605,
    BIDI_RLE = 0x606,
    BIDI_RLO = 0x607,
    BIDI_PDF = 0x808,
    BIDI_EN = 0x909,
    BIDI_ES = 0x90A,
    BIDI_ET = 0x90B,
    BIDI_AN = 0xA0C,
    BIDI_CS = 0x80D,
    BIDI_NSM = 0x80E,
    BIDI_BN = 0x80F,
    BIDI_B = 0x1010,
    BIDI_S = 0x1011,
    BIDI_WS = 0x1012,
    BIDI_ON = 0x1013,
};

// Reorders the zero-terminated text in place. *direction: negative detects the paragraph direction and writes
// it back (0 left-to-right, 1 right-to-left), 0 is left-to-right, anything else right-to-left.
void reorderBidi(MCHAR* text, int* direction);
int getBidiClass(MCHAR c);
// The mirrored unit, or 0 when c has none.
MCHAR getMirrorChar(MCHAR c);

}
