// The parameters of one address search, from the input panel that the user confirmed to the geocoding request.
#pragma once

#include <cstdint>

#include "peloxmc/SearchAddress.h"

class SearchParams : public SearchAddress {
public:
    SearchParams();

    // The free-text request's search text: searchText followed by district, street and sta, each not empty one
    // after a blank. The record itself stays as it is, so that searching again sends the same text.
    String freeSearchText() const;

    // The free text the user typed ("SearchText").
    String searchText;
    // Input of the structured (street and place) panels; chooses the request's form.
    bool qualified = false;
    // "MaxNoOfAlternatives".
    int32_t maxResults = 20;
    // "ResponseStyle".
    String responseStyle;
    // Property "reslang": set from the configured language before each search.
    String resultLanguage;
    // Property "prefcountry".
    String preferredCountry;
    // Property "ctry": the country chosen in the panel.
    String country;
    // Property "street".
    String street;
    // Property "sta".
    String sta;
    // The second place name of the structured input: "district" on the first try, "city" on the second.
    String district;
};
