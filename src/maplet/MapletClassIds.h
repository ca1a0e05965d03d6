// Class ids of the map framework; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MapletClassId {
    OID_SESSIONHOLDER = 500,
};
