// TableFlightPath: route points whose speeds and view heights come from tables keyed by point index.
#pragma once

#include <utility>
#include <vector>

#include "peloxmc/RouteFlightPath.h"

class TableFlightPath : public RouteFlightPath {
public:
    using RouteFlightPath::RouteFlightPath;

    // A TableRouteAnimation over the path, or null when its generation fails.
    RouteAnimation* createAnimation(VLKPMap* map) override;
    // The speed of the last entry at or before point (the first entry's before it); 20 without a table.
    int getSpeedClass(int point) override;
    // The height of the last entry at or before point (the first entry's before it); 2000 without a table.
    int getViewHeight(int point) override;

    // Pairs of point index and value, kept sorted by index.
    void setSpeedTable(std::vector<std::pair<int, double>> table);
    void setHeightTable(std::vector<std::pair<int, int>> table);

private:
    std::vector<std::pair<int, double>> speeds;
    std::vector<std::pair<int, int>> heights;
};
