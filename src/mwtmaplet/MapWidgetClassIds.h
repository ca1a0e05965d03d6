// Class ids of the map widgets; they share numbers with other packages, so test only where the package is known.
#pragma once

enum MapWidgetClassId {
    OID_MAPLETCOMPONENT = 551,
    OID_MAPLETPANEL = 552,
};
