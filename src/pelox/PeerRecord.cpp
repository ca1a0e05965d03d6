// Checked reads of records that come from the map service.
#include "pelox/PeerRecord.h"

#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

// Reads fields of a received record only after has confirms that the record exists, the index is
// in range and the descriptor gives the expected type. The getters by position ask has directly,
// those by name first turn the name into an index, and the element getters go through arrayLength.
// A failed check yields the caller's substitute, null, zero or false and does not reach the
// record's own getters.
bool PeerRecord::has(const MGeneric* record, int i, int type) {
    if (!record || i < 0 || i >= record->getFieldCount())
        return false;
    return record->getDescriptor()->getType(i) == type;
}

int PeerRecord::byteAt(const MGeneric* record, int i, int absent) {
    // The signed type is tried first; the value 254 in a UBYTE field reads as 254, the same bits
    // in a BYTE field as -2.
    if (has(record, i, MGenericDescriptor::BYTE))
        return record->getBYTE(i);
    if (has(record, i, MGenericDescriptor::UBYTE))
        return record->getUBYTE(i);
    return absent;
}

bool PeerRecord::stringAt(const MGeneric* record, int i, String& out) {
    if (!has(record, i, MGenericDescriptor::STRING))
        return false;
    out = String(record->getSTRING(i));
    return true;
}

double PeerRecord::doubleAt(const MGeneric* record, int i, double absent) {
    return has(record, i, MGenericDescriptor::DOUBLE) ? record->getDOUBLE(i) : absent;
}

int PeerRecord::intNamed(const MGeneric* record, const MCHAR* name, int absent) {
    if (!record || !record->getDescriptor())
        return absent;
    const int i = record->getDescriptor()->indexOf(String(name));
    // An index below zero from the lookup fails in has, so absent is returned.
    return has(record, i, MGenericDescriptor::INT) ? record->getINT(i) : absent;
}

bool PeerRecord::stringNamed(const MGeneric* record, const MCHAR* name, String& out) {
    if (!record || !record->getDescriptor())
        return false;
    return stringAt(record, record->getDescriptor()->indexOf(String(name)), out);
}

MGeneric* PeerRecord::recordAt(const MGeneric* record, int i) {
    return has(record, i, MGenericDescriptor::MGENERIC) ? record->getMGENERIC(i) : nullptr;
}

int PeerRecord::intAt(const MGeneric* record, int i, int absent) {
    return has(record, i, MGenericDescriptor::INT) ? record->getINT(i) : absent;
}

int PeerRecord::arrayLength(const MGeneric* record, int i, int type) {
    return has(record, i, type) ? record->getARRLength(i) : 0;
}

MGeneric* PeerRecord::recordElement(const MGeneric* record, int i, int e) {
    // A field that is no record array has length 0 here, so each e is refused.
    if (e < 0 || e >= arrayLength(record, i, MGenericDescriptor::MGENERIC_ARR))
        return nullptr;
    return record->getARRMGENERIC(i, e);
}

int PeerRecord::intElement(const MGeneric* record, int i, int e, int absent) {
    if (e < 0 || e >= arrayLength(record, i, MGenericDescriptor::INT_ARR))
        return absent;
    return record->getARRINT(i, e);
}

double PeerRecord::doubleElement(const MGeneric* record, int i, int e, double absent) {
    if (e < 0 || e >= arrayLength(record, i, MGenericDescriptor::DOUBLE_ARR))
        return absent;
    return record->getARRDOUBLE(i, e);
}
