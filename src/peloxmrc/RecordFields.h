// Checked access to the fields of declaration records from outside: lookups by name and type, reads that
// answer a neutral value for a missing field or a field of another type, and whole copies of records.
#pragma once

#include "platform/PlatformTypes.h"

class MGeneric;
class String;

class RecordFields {
public:
    // True when record has field i of that type.
    static bool has(const MGeneric* record, int i, int type);
    // True when field i is named name, compared without regard to case.
    static bool named(const MGeneric* record, int i, const MCHAR* name);
    // The first field named name (case ignored) of that type, or -1.
    static int find(const MGeneric* record, const MCHAR* name, int type);

    // Field i when it is of the type asked, else the fallback (an empty text, null).
    static int intAt(const MGeneric* record, int i, int fallback);
    static double doubleAt(const MGeneric* record, int i, double fallback);
    static const MCHAR* stringAt(const MGeneric* record, int i);
    static MGeneric* recordAt(const MGeneric* record, int i);
    // A record of at least two double fields gives them; else false and nothing is changed.
    static bool readPair(const MGeneric* record, double& first, double& second);

    // A deep copy with its own descriptor (also a copy), owned by the caller; null for null.
    static MGeneric* copy(const MGeneric* record);
};
