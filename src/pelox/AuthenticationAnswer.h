// The map service's answer to the authentication request, read by position with every field checked.
#pragma once

#include "mbase/String.h"

class MGeneric;

// Fields: 0 the status (a byte: 1 accepted, -2 inactivity, -3 error), 1 the skin name, 3 the map name (for -2 the
// refusal text), 4 a further text, 5 to 8 the map extent in world units (doubles; given when the record has more
// than 7 fields and field 7 is not 0.0), 15 the copyright text (when the record has more than 15 fields).
class AuthenticationAnswer {
public:
    static constexpr int ACCEPTED = 1;
    static constexpr int INACTIVE = -2;
    static constexpr int FAILED = -3;
    // A status field that is missing or not a byte.
    static constexpr int NO_STATUS = 0;

    // Reads record (not kept; may be null).
    explicit AuthenticationAnswer(const MGeneric* record);

    int status = NO_STATUS;
    bool hasSkinName = false;
    String skinName;
    bool hasMapName = false;
    String mapName;
    bool hasExtraText = false;
    String extraText;
    bool hasExtent = false;
    double extent[4] = {0.0, 0.0, 0.0, 0.0};
    String copyright;
};
