// Class ids of the map rendering component, its factory, the declared map objects and their paint rules, and of
// the map command API and its listener base.
#pragma once

enum PeloxMrcClassId {
    OID_MRCFACTORY = 800,
    OID_MRCPOLYLINE = 801,
    OID_MRCOVAL = 802,
    OID_MRCLOCATION = 803,
    OID_MRCLABEL = 804,
    OID_MRCPOLYGON = 805,
    OID_MRCOBJECTGROUP = 806,
    OID_MRC = 807,
    OID_PELOXMLC = 808,
    OID_MRCPAINTRULEBASE = 809,
    OID_ANIMATIONPAINTRULE = 810,
    OID_PELOXROUTEOBJECT = 811,
    OID_TMDMAPANIMATION = 812,
    OID_TMDMAPANIMATIONOBJECT = 813,
    OID_MRCPAINTER = 814,
    // Numbered among the map service client's classes.
    OID_MLCANSWERCOLLECTOR = 1208,
};
