// The demo map service's answers to searches: free text ("searchFree") and places near a point ("findByPoints").
#pragma once

#include "demo/DemoTown.h"
#include "support/MapServiceScript.h"

namespace mapservice {

// Places and addresses matching "SearchText", at most "MaxNoOfAlternatives" of them (and the demo search's own
// bound), each with its world position and its name as property "name".
Reply demoTextSearchReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service);

// Places within "Radius" metres of the first of "Points", nearest first, at most "MaxNoOfGeocodeAlternatives";
// "PeloxLayerIDs" lists the wanted groups by their layer ids (none given: every group).
Reply demoNearSearchReply(const GenericCall& call, const demo::DemoTown& town, const MapServiceScript& service);

} // namespace mapservice
