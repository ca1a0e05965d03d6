// TableFlightPath: table lookups by point index and the table flight's generation.
#include "peloxmc/TableFlightPath.h"

#include <algorithm>

#include "peloxmc/TableRouteAnimation.h"

namespace {

// The entry with the greatest index not above point, the first entry when all lie above it.
template <class T> const std::pair<int, T>& entryAt(const std::vector<std::pair<int, T>>& table, int point)
{
    // Needs a sorted, non-empty table, which the setters and the callers' empty checks ensure.
    // With entries at 0, 10 and 20, point 15 finds 20 here and steps back to 10.
    auto after = std::upper_bound(table.begin(), table.end(), point,
                                  [](int p, const std::pair<int, T>& e) { return p < e.first; });
    return after == table.begin() ? table.front() : *(after - 1);
}

}  // namespace

RouteAnimation* TableFlightPath::createAnimation(VLKPMap* map)
{
    auto* animation = new TableRouteAnimation(this, map);
    // Set before generation, which polls it. It points into this path, so the path must live as
    // long as the animation may look at it.
    animation->stop = &stopRequested;
    if (animation->generateRouteAnimation() == 0) return animation;
    delete animation;
    return nullptr;
}

int TableFlightPath::getSpeedClass(int point)
{
    if (speeds.empty()) return RouteFlightPath::getSpeedClass(point);
    // The fraction is cut off: a table speed of 12.9 gives 12.
    return static_cast<int>(entryAt(speeds, point).second);
}

int TableFlightPath::getViewHeight(int point)
{
    if (heights.empty()) return 2000;
    return entryAt(heights, point).second;
}

void TableFlightPath::setSpeedTable(std::vector<std::pair<int, double>> table)
{
    // Stable, so of several entries for one index the last one passed in wins the lookup.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    speeds = std::move(table);
}

void TableFlightPath::setHeightTable(std::vector<std::pair<int, int>> table)
{
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    heights = std::move(table);
}
