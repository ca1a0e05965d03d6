// Class ids of the protocol client; they share numbers with other packages, so test only where the package is known.
#pragma once

enum ProtocolClassId {
    OID_MGENERICDESCRIPTOR = 203,
    OID_MGENERIC = 204,
    OID_TPIOHUE = 206,
    OID_TPIO = 210,
    OID_TPIOCOMPRESSED = 211,
};
