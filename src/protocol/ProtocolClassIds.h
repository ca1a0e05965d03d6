// Class ids of the protocol client; they share numbers with other packages, so test only where the package is known.
#pragma once

enum ProtocolClassId {
    OID_VLKMESSAGE = 201,
    OID_SESSION = 202,
    OID_MGENERICDESCRIPTOR = 203,
    OID_MGENERIC = 204,
    OID_TPIOHUE = 206,
    OID_TPIO = 210,
    OID_TPIOCOMPRESSED = 211,
    OID_MSESSION = 304,
    OID_VLKREQUEST = 310,
    OID_VLKANSWER = 311,
    OID_VLKOBJECTSANSWER = 313,
};
