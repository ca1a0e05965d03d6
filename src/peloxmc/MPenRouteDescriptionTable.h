// The touch front-end's route description table: the shared table, made by the pen panel's class factory; the route
// result dialog sets its texts, character width, distance label and units.
#pragma once

#include "peloxmc/MRouteDescriptionTable.h"

class MPenRouteDescriptionTable : public MRouteDescriptionTable {
public:
    MPenRouteDescriptionTable() = default;
    ~MPenRouteDescriptionTable() override;
};
