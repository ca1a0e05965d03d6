// Class ids of the map objects, layers, maps and their painter faces.
#pragma once

enum MapObjectClassId {
    OID_VLKPMAP = 301,
    OID_VLKPLAYER = 302,
    OID_VLKOBJECT = 303,
    OID_MAPOBJECTPAINTER = 354,
    OID_MAPPAINTERBASE = 355,
};
