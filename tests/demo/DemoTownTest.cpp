// The demo town: the same on every run, every kind of feature, a connected road graph, numbered houses.
#include "demo/DemoTown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using demo::DemoTown;
using demo::Point;
using demo::RoadKind;

namespace {

// The generated town is checked as data: its roads, areas, houses and places are read through its
// accessors and measured against fixed coordinates. Two helpers do the geometry and the graph
// work, one measuring how far a point lies from a line of points and one collecting the nodes that
// a driver or walker can get to. Streets are looked up by name to get their index, which edges and
// houses use to refer to them. Other tests of routes and searches count on the same positions and
// lengths, so a change to the town's layout shows here first.
double distanceToLine(Point p, const std::vector<Point>& line) {
    double best = 1e18;
    for (size_t k = 1; k < line.size(); ++k) {
        const double ax = line[k - 1].x, ay = line[k - 1].y, bx = line[k].x, by = line[k].y;
        const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        // This is how far along the segment the foot of the perpendicular lies, 0 at its start and
        // 1 at its end. Neighbouring points of the line must differ, as the squared length is the
        // divisor.
        double t = ((p.x - ax) * (bx - ax) + (p.y - ay) * (by - ay)) / len2;
        // Without the limits, a point past an end would be measured to the endless line through
        // the segment instead of to the end point.
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(p.x - (ax + t * (bx - ax)), p.y - (ay + t * (by - ay))));
    }
    return best;
}

// Gives the index of the first street with that name, or -1, so callers check the result before
// they index streets() with it.
int streetNamed(const DemoTown& town, const std::u16string& name) {
    for (size_t s = 0; s < town.streets().size(); ++s)
        if (town.streets()[s].name == name)
            return int(s);
    return -1;
}

// Nodes reachable from start over the edges a mode may use.
std::set<int> reachable(const DemoTown& town, int start, bool walking) {
    std::set<int> seen{start};
    std::vector<int> todo{start};
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        for (const auto& e : town.edges()) {
            const RoadKind kind = town.streets()[e.street].kind;
            if (!(walking ? DemoTown::walkAllowed(kind) : DemoTown::carAllowed(kind)))
                continue;
            // Edges can be followed from either end. An edge that does not touch n gives -1 and is
            // passed over.
            const int other = e.from == n ? e.to : e.to == n ? e.from : -1;
            if (other >= 0 && seen.insert(other).second)
                todo.push_back(other);
        }
    }
    return seen;
}

} // namespace

TEST(DemoTownTest, SameSeedGivesTheSameTownAndAnotherSeedMovesOnlyThePlaces) {
    const DemoTown a, b, other(7);
    ASSERT_EQ(a.pois().size(), b.pois().size());
    for (size_t i = 0; i < a.pois().size(); ++i) {
        EXPECT_EQ(a.pois()[i].name, b.pois()[i].name);
        EXPECT_EQ(a.pois()[i].at, b.pois()[i].at);
    }
    EXPECT_EQ(a.nodes(), b.nodes());
    EXPECT_EQ(a.houses().size(), b.houses().size());
    // The road network does not depend on the seed, so routes stay the same whichever seed places
    // the points of interest.
    EXPECT_EQ(a.nodes(), other.nodes());
    // One moved place is enough, since a different seed may still put some of them at the same
    // point.
    bool moved = false;
    for (size_t i = 0; i < a.pois().size(); ++i)
        moved = moved || !(a.pois()[i].at == other.pois()[i].at);
    EXPECT_TRUE(moved);
}

TEST(DemoTownTest, HasEveryKindOfRoadAndFeature) {
    const DemoTown town;
    struct Row {
        const char* what;
        RoadKind kind;
        int atLeast;
    };
    const Row rows[] = {{"grid streets", RoadKind::STREET, 18}, {"diagonal avenues", RoadKind::AVENUE, 2},
                        {"ring road", RoadKind::RING, 1},       {"motorway", RoadKind::MOTORWAY, 1},
                        {"footpath", RoadKind::FOOTPATH, 1}};
    for (const Row& row : rows) {
        const auto n = std::count_if(town.streets().begin(), town.streets().end(),
                                     [&](const demo::Street& s) { return s.kind == row.kind; });
        EXPECT_GE(n, row.atLeast) << row.what;
    }
    const int motorway = streetNamed(town, u"Motorway A 7");
    ASSERT_GE(motorway, 0);
    EXPECT_EQ(town.streets()[motorway].number, u"A 7");
    EXPECT_EQ(town.waters().size(), 2u);  // river and lake
    EXPECT_FALSE(town.parks().empty());
    EXPECT_FALSE(town.railways().empty());
    // Going through pointers lets one loop check both lists without copying them.
    for (const auto* shapes : {&town.waters(), &town.parks()})
        for (const auto& shape : *shapes)
            EXPECT_EQ(shape.points.front(), shape.points.back()) << "closed outline";
    for (const auto& street : town.streets())
        for (const Point& p : street.points) {
            // The upper bound is exclusive, so the last usable coordinate is SIZE - 1, where the
            // motorway ends in the south.
            EXPECT_TRUE(p.x >= 0 && p.x < DemoTown::SIZE && p.y >= 0 && p.y < DemoTown::SIZE);
        }
}

TEST(DemoTownTest, EveryRoadNodeIsReachableByCarAndTheMotorwayMeetsTheTownOnlyAtItsJunction) {
    const DemoTown town;
    const int start = town.nearestNode(Point{2000, 2000}, false);
    ASSERT_GE(start, 0);
    EXPECT_EQ(town.nodes()[start], (Point{2000, 2000}));
    // These are the ends of all edges open to cars. If the search from the centre reaches exactly
    // this set, the car network is in one piece.
    std::set<int> carNodes;
    for (const auto& e : town.edges())
        if (DemoTown::carAllowed(town.streets()[e.street].kind))
            carNodes.insert({e.from, e.to});
    EXPECT_EQ(reachable(town, start, false), carNodes);

    // The motorway's nodes: its two ends and the junction with the feeder, nothing where it passes over streets.
    const int motorway = streetNamed(town, u"Motorway A 7");
    // Edges that meet share a point, which the set keeps once. A crossing wrongly joined to the
    // motorway would show up as a fourth point.
    std::set<Point> motorwayNodes;
    for (const auto& e : town.edges())
        if (e.street == motorway)
            motorwayNodes.insert({town.nodes()[e.from], town.nodes()[e.to]});
    EXPECT_EQ(motorwayNodes, (std::set<Point>{{3800, 0}, {3800, 2000}, {3800, DemoTown::SIZE - 1}}));
}

TEST(DemoTownTest, TheParkWalkIsForPedestriansAndTheMotorwayForCars) {
    const DemoTown town;
    EXPECT_FALSE(DemoTown::carAllowed(RoadKind::FOOTPATH));
    EXPECT_TRUE(DemoTown::walkAllowed(RoadKind::FOOTPATH));
    EXPECT_FALSE(DemoTown::walkAllowed(RoadKind::MOTORWAY));
    // On foot the motorway's ends are not reachable from the centre.
    const int start = town.nearestNode(Point{2000, 2000}, true);
    const auto walk = reachable(town, start, true);
    for (int n : walk)
        EXPECT_LT(town.nodes()[n].x, 3800);
    // The walk's ends are street crossings, so it is a short cut.
    const int walkStreet = streetNamed(town, u"Park Walk");
    int walkEdges = 0;
    for (const auto& e : town.edges())
        if (e.street == walkStreet) {
            ++walkEdges;
            // The walk cuts diagonally across a block of 200 m by 200 m: the root of 80000 is
            // 282.8, rounded to 283.
            EXPECT_EQ(e.metres, 283);
        }
    EXPECT_EQ(walkEdges, 1);
}

TEST(DemoTownTest, HousesAreNumberedAlongTheirStreetOddLeftEvenRight) {
    const DemoTown town;
    const int market = streetNamed(town, u"Market Street");  // runs north to south at x = 2000
    ASSERT_GE(market, 0);
    std::map<int, Point> numbers;
    for (const auto& h : town.houses()) {
        // Houses stand 15 m to the side of their street, measured to the nearest part of its line,
        // so this holds for slanting and bent streets as well.
        EXPECT_NEAR(distanceToLine(h.at, town.streets()[h.street].points), 15.0, 1.0);
        if (h.street == market) {
            // emplace leaves an existing entry alone and reports false, which is how a number used
            // twice on the street is noticed.
            EXPECT_TRUE(numbers.emplace(h.number, h.at).second) << "number " << h.number << " twice";
        }
    }
    // This check must come before the lookups with [], which would add a missing number to the map
    // and so change the count at the end.
    ASSERT_TRUE(numbers.count(1) && numbers.count(2) && numbers.count(3));
    // Heading south, the left side is east.
    EXPECT_EQ(numbers[1], (Point{2015, 625}));
    // Pairs start 25 m along the street and follow every 50 m, so the first stands at y = 600 + 25
    // and the next at 675. The last of the 56 is at 25 + 55 * 50 = 2775 m, still within the 2800
    // m.
    EXPECT_EQ(numbers[2], (Point{1985, 625}));
    EXPECT_EQ(numbers[3], (Point{2015, 675}));
    // The street is 2800 m long: 56 pairs.
    EXPECT_EQ(numbers.size(), 112u);
}

TEST(DemoTownTest, EveryGroupHasPlacesInsideTheTown) {
    const DemoTown town;
    ASSERT_GE(town.poiGroups().size(), 6u);
    std::vector<int> perGroup(town.poiGroups().size(), 0);
    std::set<std::u16string> names;
    for (const auto& poi : town.pois()) {
        // The group is used as an index in the next line, so a number past the last group has to
        // stop the test first.
        ASSERT_LT(poi.group, int(perGroup.size()));
        ++perGroup[poi.group];
        EXPECT_TRUE(names.insert(poi.name).second);
        // Places keep to the middle of the map. The searches that expect nothing within 100 m of
        // the corner (0, 0) rely on this.
        EXPECT_TRUE(poi.at.x > 1000 && poi.at.x < 3000 && poi.at.y > 1000 && poi.at.y < 3000);
    }
    for (size_t g = 0; g < perGroup.size(); ++g)
        EXPECT_GT(perGroup[g], 0) << "group " << g;
}
