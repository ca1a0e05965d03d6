// Searches of the demo town: words of names in any order and case, house numbers, places by distance.
#include "demo/DemoSearch.h"

#include <gtest/gtest.h>

#include <set>

using demo::DemoSearch;
using demo::DemoTown;
using demo::Found;
using demo::Point;

namespace {

// Free text and a point with a radius are the two ways into the town's search, and both give back
// found items with a name, a position and a group. Text results are compared as sets of names,
// because their order is not part of the check, while results by distance are checked for their
// order too. The town is built once and only read, so the searches can share it.
const DemoTown& town() {
    static const DemoTown t;
    return t;
}

// Repeated names fold into one here, so tests that care about the number of results check the size
// of the vector itself.
std::set<std::u16string> names(const std::vector<Found>& found) {
    std::set<std::u16string> out;
    for (const auto& f : found)
        out.insert(f.name);
    return out;
}

} // namespace

TEST(DemoSearchTest, TextSearchMatchesWordsOfStreetAndPlaceNames) {
    struct Row {
        const char* name;
        std::u16string query;
        std::set<std::u16string> found;
    };
    // A number narrows the answer to houses: "12, MARK" leaves out the places that "mark" alone
    // finds, and an unknown number gives nothing instead of the street.
    const Row rows[] = {
        {"house number after the street", u"market street 12", {u"Market Street 12"}},
        {"house number first, partial name", u"12, MARK", {u"Market Street 12"}},
        {"words in any order", u"road castle", {u"Castle Road"}},
        {"partial word finds streets and places",
         u"mark",
         {u"Market Street", u"Market Car Park", u"Market Fuel", u"Market Pharmacy"}},
        {"no such house", u"Market Street 999", {}},
        {"no such name", u"xyz", {}},
        {"a number alone", u"12", {}},
        {"nothing", u"  ", {}},
    };
    const DemoSearch search(town());
    for (const Row& r : rows)
        EXPECT_EQ(names(search.text(r.query)), r.found) << r.name;
}

TEST(DemoSearchTest, AnAddressIsFoundAtItsHouse) {
    const auto found = DemoSearch(town()).text(u"Market Street 12");
    ASSERT_EQ(found.size(), 1u);
    // Market Street runs south from (2000, 600); the sixth pair of houses is 275 m along it, the even side west.
    EXPECT_EQ(found[0].at, (Point{1985, 875}));
    // An address belongs to no group of places, which -1 marks. As an argument of near(), -1 asks
    // for all groups.
    EXPECT_EQ(found[0].group, -1);
}

TEST(DemoSearchTest, NearSearchListsPlacesInTheRadiusNearestFirst) {
    const DemoSearch search(town());
    const auto& poi = town().pois()[3];
    // The point lies 50 m from the place by the 30-40-50 triangle, exactly on the radius, and
    // still has to find it.
    const auto close = search.near(Point{poi.at.x + 30, poi.at.y + 40}, 50, poi.group);
    ASSERT_FALSE(close.empty());
    EXPECT_EQ(close[0].name, poi.name);
    EXPECT_EQ(close[0].metres, 50);

    const auto all = search.near(Point{2000, 2000}, 5000, -1);
    EXPECT_EQ(all.size(), town().pois().size());
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].metres, all[i].metres);

    for (const auto& f : search.near(Point{2000, 2000}, 5000, 2))
        EXPECT_EQ(f.group, 2);
    EXPECT_TRUE(search.near(Point{0, 0}, 100, -1).empty());
}
