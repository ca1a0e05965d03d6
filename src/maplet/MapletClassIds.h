// Class ids of the maplet framework; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MapletClassId {
    OID_SESSIONHOLDER = 500,
    OID_MAPLET = 501,
    OID_MAPLAYER = 502,
    OID_MAPLETMAPPAINTER = 505,
    OID_OBJECTPAINTER = 510,
    OID_OBJECTINFOPROVIDER = 511,
    OID_VIEWANIMATOR = 518,
    OID_VIEWANIMATOR3D = 519,
    OID_AUTOMODECONTROLLER = 520,
    OID_AUTOMODECONTROLLER3D = 521,
    OID_MULTIPAINTER = 503,
    OID_LAYERPAINTER = 522,
    OID_MAPDATACONTROLLER = 515,
    OID_PMAPDATACONTROLLER = 516,
};
