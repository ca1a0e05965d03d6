// Class ids of the windowing toolkit; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MawtClassId {
    OID_COLOR = 76,
    OID_FONT = 77,
    OID_FONTDESCRIPTOR = 78,
    OID_RECTANGLE = 81,
    OID_COMPONENT = 95,
    OID_NATIVELIST = 96,
    OID_NATIVEBUTTON = 97,
    OID_NATIVELABEL = 98,
    OID_NATIVECOMPONENT = 100,
    OID_NATIVETEXTFIELD = 101,
    OID_CONTAINER = 115,
    OID_WINDOW = 116,
    OID_FRAME = 117,
    OID_PANEL = 125,
};
