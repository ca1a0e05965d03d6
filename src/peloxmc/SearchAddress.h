// The address part of a search as the input panels fill it.
#pragma once

#include <cstdint>

#include "mbase/String.h"

// A plain record: fields the panels fill and the geocoding request reads; no class id of its own.
class SearchAddress : public Object {
public:
    SearchAddress() = default;

    String text1;
    String text2;
    // A place name: the structured request sends it as "city" on the first try and "district" on the second.
    String place;
    String text4;
    String text5;
    String text6;
    int32_t level = 15;
    int32_t flags = 0;
};
