// The touch front-end's route description table.
#include "peloxmc/MPenRouteDescriptionTable.h"

MPenRouteDescriptionTable::~MPenRouteDescriptionTable() = default;
