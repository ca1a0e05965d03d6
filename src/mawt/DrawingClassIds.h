// Class ids of the toolkit's geometry and image classes.
#pragma once

enum DrawingClassId {
    OID_POINT = 79,
    OID_DIMENSION = 80,
    OID_IMAGE = 82,
    OID_POLYGON = 83,
};
