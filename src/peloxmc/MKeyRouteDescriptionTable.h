// The keypad's route description table: the route description table under the keypad's class name.
#pragma once

#include "peloxmc/MRouteDescriptionTable.h"

class MKeyRouteDescriptionTable : public MRouteDescriptionTable {};
