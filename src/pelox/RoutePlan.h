// The route plan the user builds: start, destination, via points and the options of the route calculation.
#pragma once

#include <cstdint>

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "pelox/NamedPosition.h"

// Owns its addresses, positions and via points.
class RoutePlan : public Object {
public:
    RoutePlan() = default;
    ~RoutePlan() override;

    // Each replaces (and deletes) the value before; null for none.
    void setStartPosition(NamedPosition* position);
    void setDestPosition(NamedPosition* position);
    void setStartAddress(Vector* address);
    void setDestAddress(Vector* address);

    RoutePlan(const RoutePlan&) = delete;
    RoutePlan& operator=(const RoutePlan&) = delete;

    String name;
    // Options of the user interface; the calculation reads only language and nicValue of this block.
    int32_t option1 = 1;
    int32_t option2 = 29;
    int32_t option3 = 3;
    int32_t option4 = 5;
    // "DescriptionLanguage".
    String language = String(u"en");
    // Property "nic".
    String nicValue;
    int32_t flag1 = 1;
    int32_t flag2 = 0;
    int32_t flag3 = 0;
    // 0 fastest by car, 1 shortest by car, 2 shortest on foot; any other value fastest by car.
    int32_t mode = 0;
    // "IgnoreWaypoints".
    int32_t ignoreWaypoints = 0;
    // Four Strings each, or null.
    Vector* startAddress = nullptr;
    Vector* destAddress = nullptr;
    NamedPosition* startPosition = nullptr;
    NamedPosition* destPosition = nullptr;
    // NamedPosition elements, in order.
    Vector viaPoints{4};
};
