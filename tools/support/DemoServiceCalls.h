// Sets the demo map service's answers to the client's route and search calls.
#pragma once

#include "demo/DemoTown.h"
#include "support/MapServiceScript.h"

namespace mapservice {

// Answers "calculateRoute" of "PeloxRouting", "searchFree" of "PeloxMapSearch", "findByPoints" of
// "PeloxLocationService" and "getImageProvider" of "PeloxTileService" from town, placed by service's description. town must outlive the service's peer.
void serveDemoCalls(MapServiceScript& service, const demo::DemoTown& town);

} // namespace mapservice
