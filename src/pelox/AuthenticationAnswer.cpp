// The map service's answer to the authentication request.
#include "pelox/AuthenticationAnswer.h"

#include "pelox/PeerRecord.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

// Copies the answer's known fields into members; a field that is missing or of another type leaves
// its default.
AuthenticationAnswer::AuthenticationAnswer(const MGeneric* record) {
    status = PeerRecord::byteAt(record, 0, NO_STATUS);
    hasSkinName = PeerRecord::stringAt(record, 1, skinName);
    hasMapName = PeerRecord::stringAt(record, 3, mapName);
    hasExtraText = PeerRecord::stringAt(record, 4, extraText);
    bool doubles = true;
    for (int i = 5; i <= 8; ++i)
        doubles = doubles && PeerRecord::has(record, i, MGenericDescriptor::DOUBLE);
    // doubles is true only for a non-null record whose fields 5 to 8 are doubles, so reading field
    // 7 needs no further check.
    if (doubles && record->getDOUBLE(7) != 0.0) {
        hasExtent = true;
        for (int i = 0; i < 4; ++i)
            extent[i] = record->getDOUBLE(5 + i);
    }
    if (record && record->getFieldCount() > 15)
        PeerRecord::stringAt(record, 15, copyright);
}
