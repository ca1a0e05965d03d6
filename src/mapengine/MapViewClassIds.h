// Class ids of the map views and of the map painter face that the views call.
#pragma once

enum MapViewClassId {
    OID_MAPEVENTLISTENER = 352,
    OID_MAPTRANSFORM = 360,
    OID_MAPVIEW3D = 361,
};
