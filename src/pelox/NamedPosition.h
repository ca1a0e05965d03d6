// A position in degrees with three texts: the position record of route plans and the user interface.
#pragma once

#include "mbase/String.h"

// A plain value (an Object so that lists hold it).
class NamedPosition : public Object {
public:
    NamedPosition() = default;
    NamedPosition(double longitude, double latitude) : longitude(longitude), latitude(latitude) {}
    NamedPosition(const NamedPosition& other) = default;
    NamedPosition& operator=(const NamedPosition& other) = default;

    double longitude = 0.0;
    double latitude = 0.0;
    String text1;
    String text2;
    String text3;
};
