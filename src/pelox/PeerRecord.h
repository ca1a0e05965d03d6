// Checked reads of records that come from the map service: a field that is missing or of another type counts as
// absent, so no assertion and no wrong cell read is reachable from peer data.
#pragma once

#include "mbase/String.h"
#include "platform/PlatformTypes.h"

class MGeneric;

class PeerRecord {
public:
    // Whether record has a field i of type.
    static bool has(const MGeneric* record, int i, int type);
    // A BYTE field (signed) or a UBYTE field (unsigned) at i, else absent.
    static int byteAt(const MGeneric* record, int i, int absent);
    // The STRING field at i into out; false (out untouched) when absent.
    static bool stringAt(const MGeneric* record, int i, String& out);
    // The DOUBLE field at i, else absent.
    static double doubleAt(const MGeneric* record, int i, double absent);
    // The INT field named exactly name, else absent.
    static int intNamed(const MGeneric* record, const MCHAR* name, int absent);
    // The STRING field named exactly name into out; false when absent.
    static bool stringNamed(const MGeneric* record, const MCHAR* name, String& out);
    // The record held by the record field at i, null when absent or unset.
    static MGeneric* recordAt(const MGeneric* record, int i);
    // The INT field at i, else absent.
    static int intAt(const MGeneric* record, int i, int absent);
    // The length of the array field at i of type, 0 when absent.
    static int arrayLength(const MGeneric* record, int i, int type);
    // Element e of the record array at i, null when absent or out of range.
    static MGeneric* recordElement(const MGeneric* record, int i, int e);
    // Element e of the int array / double array at i, else absent.
    static int intElement(const MGeneric* record, int i, int e, int absent);
    static double doubleElement(const MGeneric* record, int i, int e, double absent);
};
