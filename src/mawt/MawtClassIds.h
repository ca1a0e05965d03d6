// Class ids of the windowing toolkit; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MawtClassId {
    OID_COLOR = 76,
    OID_FONT = 77,
    OID_FONTDESCRIPTOR = 78,
    OID_RECTANGLE = 81,
    OID_COMPONENT = 95,
};
