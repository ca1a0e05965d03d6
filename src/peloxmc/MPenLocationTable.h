// The pen panels' location table: the location table as it is, made by the pen panel's class factory under its own
// name.
#pragma once

#include "peloxmc/MLocationTable.h"

class MPenLocationTable : public MLocationTable {};
