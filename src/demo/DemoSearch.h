// Searches of the demo town: addresses and free text from its street names and house numbers, places near a point.
#pragma once

#include <string>
#include <vector>

#include "demo/DemoTown.h"

namespace demo {

struct Found {
    // "Market Street 12", a street's name, or a place's name.
    std::u16string name;
    Point at;
    // The place's group, -1 for an address.
    int group = -1;
    // Metres from the search's centre (proximity search only).
    int metres = 0;
};

class DemoSearch {
public:
    // A search answers at most this many places.
    static constexpr size_t MAX_FOUND = 50;

    explicit DemoSearch(const DemoTown& town) : town(town) {}

    // Streets whose name contains the text's words (any case, in any order; a word of digits is a house number),
    // and places whose name does so too. With a house number, only the streets that have it, at the house.
    std::vector<Found> text(const std::u16string& query) const;

    // Places within radius metres of centre, nearest first; group -1 takes every group.
    std::vector<Found> near(Point centre, int radius, int group) const;

private:
    const DemoTown& town;
};

} // namespace demo
