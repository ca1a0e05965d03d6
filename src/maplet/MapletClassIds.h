// Class ids of the maplet framework's view animators and automatic-motion controllers.
#pragma once

enum MapletClassId {
    OID_VIEWANIMATOR = 518,
    OID_VIEWANIMATOR3D = 519,
    OID_AUTOMODECONTROLLER = 520,
    OID_AUTOMODECONTROLLER3D = 521,
};
