// The generated demo town: streets, water, parks, railway, points of interest, house numbers and the road graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// A place on the town's raster: metres east (x) and south (y) of its north-west corner.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator<(const Point& o) const { return x != o.x ? x < o.x : y < o.y; }
};

enum class RoadKind { STREET, AVENUE, RING, MOTORWAY, FEEDER, FOOTPATH };

struct Street {
    std::u16string name;
    RoadKind kind = RoadKind::STREET;
    std::vector<Point> points;
    // The motorway's number (empty for other roads).
    std::u16string number;
};

// A named closed outline (lake, river, park) or line (railway).
struct Shape {
    std::u16string name;
    std::vector<Point> points;
};

struct House {
    int street = 0;
    int number = 0;
    Point at;
};

struct PoiGroup {
    std::u16string name;
    // The painter's symbol of its places.
    int symbol = 0;
    // The map service's layer id the client asks for the group's places by.
    int layer = 0;
};

struct Poi {
    std::u16string name;
    int group = 0;
    Point at;
};

// One way between two road nodes along part of one street, usable in both directions.
struct RoadEdge {
    int from = 0;
    int to = 0;
    int street = 0;
    int metres = 0;
};

// The town, the same for the same seed. Streets cross where their lines cross, except the motorway, which meets
// other roads only at its junctions (its own corner points).
class DemoTown {
public:
    static constexpr uint32_t SEED = 47011;
    static constexpr int SIZE = 4096;

    explicit DemoTown(uint32_t seed = SEED);

    const std::vector<Street>& streets() const { return streets_; }
    const std::vector<Shape>& waters() const { return waters_; }
    const std::vector<Shape>& parks() const { return parks_; }
    const std::vector<Shape>& railways() const { return railways_; }
    const std::vector<House>& houses() const { return houses_; }
    const std::vector<PoiGroup>& poiGroups() const { return groups_; }
    const std::vector<Poi>& pois() const { return pois_; }
    const std::vector<Point>& nodes() const { return nodes_; }
    const std::vector<RoadEdge>& edges() const { return edges_; }

    // Whether a car may use a road of that kind, and at what speed (km/h); pedestrians use every road but the
    // motorway and its feeders.
    static bool carAllowed(RoadKind kind);
    static bool walkAllowed(RoadKind kind);
    static int speedKmh(RoadKind kind);

    // The index of the road node nearest to p that the mode may use (car or walk), -1 when there is none.
    int nearestNode(Point p, bool walking) const;

private:
    void layStreets();
    void layNature();
    void buildGraph();
    void numberHouses();
    void placePois(uint32_t seed);

    std::vector<Street> streets_;
    std::vector<Shape> waters_;
    std::vector<Shape> parks_;
    std::vector<Shape> railways_;
    std::vector<House> houses_;
    std::vector<PoiGroup> groups_;
    std::vector<Poi> pois_;
    std::vector<Point> nodes_;
    std::vector<RoadEdge> edges_;
};

} // namespace demo
