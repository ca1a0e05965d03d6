// The route as a line on the map.
#include "peloxmc/MMCRouteLine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mbase/Math.h"
#include "pelox/RoutePoints.h"

MMCRouteLine::MMCRouteLine(const RoutePoints& route)
{
    const int n = std::max(route.count(), 0);
    std::vector<int> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        px[static_cast<size_t>(i)] = route.x(i);
        py[static_cast<size_t>(i)] = route.y(i);
    }
    setPoints(px.data(), py.data(), n);
    if (n == 0)
        return;
    const auto [minX, maxX] = std::minmax_element(px.begin(), px.end());
    const auto [minY, maxY] = std::minmax_element(py.begin(), py.end());
    // The service's points may lie at the int ends: the spans are taken in 64 bits and stop at the int limit.
    bounds.setBounds(*minX, *minY, Math::clampToInt(static_cast<int64_t>(*maxX) - *minX),
                     Math::clampToInt(static_cast<int64_t>(*maxY) - *minY));
}
