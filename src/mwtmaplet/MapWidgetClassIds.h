// Class ids of the map widgets; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MapWidgetClassId {
    OID_MAPLETCOMPONENT = 551,
    OID_MAPLETPANEL = 552,
    OID_MAPOVERVIEW = 553,
    OID_MAPMARKER = 555,
    OID_ZOOMSLIDER = 556,
    OID_MAPLETPERSISTANCE = 557,
    OID_SCALEBAR = 558,
};
