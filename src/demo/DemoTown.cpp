// The generated demo town: a fixed layout with seeded placement of the points of interest.
#include "demo/DemoTown.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace demo {

namespace {

// Builds a town on a plane of whole metres with y growing southwards: a street grid inside an
// octagonal ring, a motorway beside it, water, parks and a railway, then a road graph, houses and
// places. Houses, edges and places refer to streets or groups by their index, so those lists must
// keep their order once filled. After construction, nearestNode ties any point to the graph, using
// the same road rules as the router.
constexpr int CENTRE = 2000;
// Nine lines from 1200 in steps of 200 end at 2800, and the fifth falls exactly on CENTRE.
// layStreets finds the middle streets by that equality, so these values have to change together.
constexpr int GRID_FIRST = 1200;
constexpr int GRID_STEP = 200;
constexpr int GRID_LINES = 9;
constexpr int RING_RADIUS = 1400;
constexpr int HOUSE_STEP = 50;
constexpr int HOUSE_SETBACK = 15;

const char16_t* const NORTH_SOUTH[GRID_LINES] = {u"Linden Street", u"Maple Street",    u"Birch Street",
                                                 u"Cedar Street",  u"Market Street",   u"Willow Street",
                                                 u"Chestnut Street", u"Alder Street", u"Rowan Street"};
const char16_t* const EAST_WEST[GRID_LINES] = {u"First Road",  u"Second Road",  u"Third Road",
                                               u"Fourth Road", u"Castle Road",  u"Sixth Road",
                                               u"Seventh Road", u"Eighth Road", u"Ninth Road"};

struct GroupNames {
    const char16_t* group;
    int symbol;
    int layer;
    const char16_t* names[5];
};

// A row's position becomes its index in groups_ and the group of its places. Each name also uses
// up four random values in this order, so a row or name inserted here moves all the places after
// it.
const GroupNames GROUPS[] = {
    {u"Restaurants", 1, 71, {u"Blue Anchor", u"Golden Fork", u"Old Mill Kitchen", u"River Grill", u"Olive Tree"}},
    {u"Fuel stations", 2, 12, {u"Ring Fuel", u"Northgate Fuel", u"Castle Fuel", u"Harbour Fuel", u"Market Fuel"}},
    {u"Hotels", 3, 9, {u"Grand Hotel", u"Lakeside Inn", u"Station Hotel", u"Rose Guest House", u"Park Hotel"}},
    {u"Parking", 4, 15, {u"Market Car Park", u"Castle Car Park", u"Station Car Park", u"Park and Ride",
                     u"Harbour Car Park"}},
    {u"Shops", 5, 16, {u"Corner Shop", u"Book Nook", u"Town Bakery", u"Green Grocer", u"Hardware Store"}},
    {u"Health", 6, 28, {u"Town Hospital", u"Linden Pharmacy", u"Market Pharmacy", u"Health Centre",
                    u"Dental Clinic"}},
};

Point ringPoint(int i) {
    // Corners of an octagon, clockwise from east, rounded to whole metres.
    static const int OFFSET[8][2] = {{1000, 0}, {707, 707}, {0, 1000}, {-707, 707},
                                     {-1000, 0}, {-707, -707}, {0, -1000}, {707, -707}};
    // Index 8 wraps round to corner 0, which lets a loop from 0 to 8 close the ring.
    const int* o = OFFSET[i % 8];
    // The division drops the fraction towards zero on both sides, so opposite corners stay
    // symmetrical: 707 * 1400 / 1000 is 989, which puts corner 1 at (2989, 2989) and corner 5 at
    // (1011, 1011).
    return Point{CENTRE + o[0] * RING_RADIUS / 1000, CENTRE + o[1] * RING_RADIUS / 1000};
}

int distance(Point a, Point b) {
    return static_cast<int>(std::lround(std::hypot(double(b.x - a.x), double(b.y - a.y))));
}

// The offset is applied to y alone, so halfWidth is measured north to south even where the line
// slopes. A line of n points, which must not be empty, gives 2n + 1, the first repeated to close
// the outline.
std::vector<Point> band(const std::vector<Point>& line, int halfWidth) {
    // A closed outline around a west-east line: its north side, then its south side back.
    std::vector<Point> outline;
    for (const Point& p : line)
        outline.push_back(Point{p.x, p.y - halfWidth});
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        outline.push_back(Point{it->x, it->y + halfWidth});
    outline.push_back(outline.front());
    return outline;
}

} // namespace

// The streets come first because the graph and the houses are derived from them. The seed reaches
// only the places, so everything else is the same for every seed.
DemoTown::DemoTown(uint32_t seed) {
    layStreets();
    layNature();
    buildGraph();
    numberHouses();
    placePois(seed);
}

// The router and nearestNode both go by these two rules, so a point is never snapped to a node
// whose edges are all closed to the traveller.
bool DemoTown::carAllowed(RoadKind kind) { return kind != RoadKind::FOOTPATH; }

bool DemoTown::walkAllowed(RoadKind kind) { return kind != RoadKind::MOTORWAY && kind != RoadKind::FEEDER; }

int DemoTown::speedKmh(RoadKind kind) {
    switch (kind) {
    case RoadKind::MOTORWAY: return 120;
    case RoadKind::FEEDER: return 80;
    case RoadKind::RING: return 70;
    case RoadKind::AVENUE: return 60;
    case RoadKind::STREET: return 50;
    case RoadKind::FOOTPATH: return 5;
    }
    return 50;
}

void DemoTown::layStreets() {
    const int gridLast = GRID_FIRST + GRID_STEP * (GRID_LINES - 1);
    for (int i = 0; i < GRID_LINES; ++i) {
        const int at = GRID_FIRST + GRID_STEP * i;
        // The middle street of each direction runs on to the ring road.
        const bool middle = at == CENTRE;
        // The middle streets run from 600 to 3400, where the ring has its corners 6 and 2 (north
        // and south) or 4 and 0 (west and east), and so they join the Ring Road.
        const int from = middle ? CENTRE - RING_RADIUS : GRID_FIRST;
        const int to = middle ? CENTRE + RING_RADIUS : gridLast;
        streets_.push_back(Street{NORTH_SOUTH[i], RoadKind::STREET, {{at, from}, {at, to}}, {}});
        streets_.push_back(Street{EAST_WEST[i], RoadKind::STREET, {{from, at}, {to, at}}, {}});
    }
    // The two avenues are the diagonals of the ring. They pass through grid crossings such as
    // (1200, 1200) and share those nodes with the streets.
    streets_.push_back(Street{u"Harbour Avenue", RoadKind::AVENUE, {ringPoint(5), ringPoint(1)}, {}});
    streets_.push_back(Street{u"Cathedral Avenue", RoadKind::AVENUE, {ringPoint(7), ringPoint(3)}, {}});
    Street ring{u"Ring Road", RoadKind::RING, {}, {}};
    for (int i = 0; i <= 8; ++i)
        ring.points.push_back(ringPoint(i));
    streets_.push_back(ring);
    // The motorway's middle point is also the end of Harbour Link. buildGraph never cuts a
    // motorway, so this shared corner is what connects it to the town; moving one without the
    // other would separate them.
    const int motorwayX = 3800;
    streets_.push_back(Street{u"Motorway A 7", RoadKind::MOTORWAY,
                              {{motorwayX, 0}, {motorwayX, CENTRE}, {motorwayX, SIZE - 1}}, u"A 7"});
    streets_.push_back(Street{u"Harbour Link", RoadKind::FEEDER, {ringPoint(0), {motorwayX, CENTRE}}, {}});
    // A walk across the park block between Maple Street, Birch Street, Sixth Road and Seventh Road.
    streets_.push_back(Street{u"Park Walk", RoadKind::FOOTPATH, {{1400, 2200}, {1600, 2400}}, {}});
}

void DemoTown::layNature() {
    std::vector<Point> river;
    static const int WOBBLE[] = {0, 40, 70, 40, 0, -40, -70, -40};
    int i = 0;
    for (int x = SIZE - 1; x > 1000; x -= 256, ++i)
        river.push_back(Point{x, 3200 + WOBBLE[i % 8]});
    river.push_back(Point{1000, 3450});
    waters_.push_back(Shape{u"Town River", band(river, 30)});
    Shape lake{u"Mill Lake", {}};
    // Thirteen points 30 degrees apart on an ellipse with radii 300 and 200. Rounding makes the
    // last equal to the first, so the outline closes.
    for (int k = 0; k <= 12; ++k) {
        const double a = k * std::acos(-1.0) / 6;
        lake.points.push_back(
            Point{800 + int(std::lround(300 * std::cos(a))), 3600 + int(std::lround(200 * std::sin(a)))});
    }
    waters_.push_back(lake);
    parks_.push_back(Shape{u"City Park", {{1400, 2200}, {1600, 2200}, {1600, 2400}, {1400, 2400}, {1400, 2200}}});
    parks_.push_back(
        Shape{u"Riverside Park", {{2200, 3320}, {3000, 3320}, {3000, 3550}, {2200, 3550}, {2200, 3320}}});
    railways_.push_back(Shape{u"Railway", {{0, 1650}, {1500, 1620}, {2600, 1580}, {SIZE - 1, 1450}}});
}

void DemoTown::buildGraph() {
    // Every segment is cut where another street's segment crosses it (the motorway only at shared corners).
    struct Segment {
        int street;
        Point a, b;
        std::vector<Point> cuts;
    };
    std::vector<Segment> segments;
    for (int s = 0; s < int(streets_.size()); ++s) {
        const auto& pts = streets_[s].points;
        for (size_t k = 1; k < pts.size(); ++k)
            segments.push_back(Segment{s, pts[k - 1], pts[k], {pts[k - 1], pts[k]}});
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = i + 1; j < segments.size(); ++j) {
            Segment& p = segments[i];
            Segment& q = segments[j];
            // Segments of one street already meet at their shared corners and need no cut.
            if (p.street == q.street || streets_[p.street].kind == RoadKind::MOTORWAY ||
                streets_[q.street].kind == RoadKind::MOTORWAY)
                continue;
            const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y;
            const double sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
            // Solves p.a + t * r = q.a + u * s by cross products. d is 0 for parallel segments,
            // which get no cut even where they overlap.
            const double d = rx * sy - ry * sx;
            if (d == 0)
                continue;
            const double qx = q.a.x - p.a.x, qy = q.a.y - p.a.y;
            const double t = (qx * sy - qy * sx) / d;
            const double u = (qx * ry - qy * rx) / d;
            // The bounds are inclusive, so a street that merely ends on another still joins it.
            // For Linden Street and Second Road, t is 0.125 and u is 0, which gives the cut (1200,
            // 1400).
            if (t < 0 || t > 1 || u < 0 || u > 1)
                continue;
            // Both segments receive the same rounded point. Nodes are looked up by exact
            // coordinates, so this is what makes the two streets meet in one node.
            const Point cut{int(std::lround(p.a.x + t * rx)), int(std::lround(p.a.y + t * ry))};
            p.cuts.push_back(cut);
            q.cuts.push_back(cut);
        }
    }
    std::map<Point, int> index;
    auto node = [&](Point pt) {
        auto found = index.find(pt);
        if (found != index.end())
            return found->second;
        index.emplace(pt, int(nodes_.size()));
        nodes_.push_back(pt);
        return int(nodes_.size()) - 1;
    };
    for (Segment& seg : segments) {
        // unique drops only neighbouring duplicates, so the cuts are sorted along the segment
        // first. A duplicate left in would become an edge of length 0 from a node to itself.
        std::sort(seg.cuts.begin(), seg.cuts.end(),
                  [&](Point l, Point r) { return distance(seg.a, l) < distance(seg.a, r); });
        seg.cuts.erase(std::unique(seg.cuts.begin(), seg.cuts.end()), seg.cuts.end());
        // Neighbouring cuts become edges. Both ends of the segment are among the cuts, so an
        // uncrossed one gives a single edge, while Linden Street, crossed every 200 m, gives
        // eight.
        for (size_t k = 1; k < seg.cuts.size(); ++k)
            edges_.push_back(RoadEdge{node(seg.cuts[k - 1]), node(seg.cuts[k]), seg.street,
                                      distance(seg.cuts[k - 1], seg.cuts[k])});
    }
}

void DemoTown::numberHouses() {
    for (int s = 0; s < int(streets_.size()); ++s) {
        const RoadKind kind = streets_[s].kind;
        if (kind != RoadKind::STREET && kind != RoadKind::AVENUE && kind != RoadKind::RING)
            continue;
        // Odd numbers on the left, even on the right, one pair every HOUSE_STEP metres from the street's start.
        const auto& pts = streets_[s].points;
        // Counted across all segments of a street, so the numbers on the Ring Road run on past its
        // corners.
        int pair = 0;
        for (size_t k = 1; k < pts.size(); ++k) {
            // Consecutive points of a street must differ, because len is the divisor for the unit
            // direction.
            const double len = std::hypot(double(pts[k].x - pts[k - 1].x), double(pts[k].y - pts[k - 1].y));
            const double ux = (pts[k].x - pts[k - 1].x) / len, uy = (pts[k].y - pts[k - 1].y) / len;
            // Starts half a step in: a street of 1600 m has pairs at 25, 75 and so on to 1575,
            // which makes 32 pairs numbered 1 to 64.
            for (double along = HOUSE_STEP / 2.0; along < len; along += HOUSE_STEP, ++pair) {
                const double x = pts[k - 1].x + ux * along, y = pts[k - 1].y + uy * along;
                // With y growing southwards, (uy, -ux) points to the left of the heading: going
                // east (1, 0) it is (0, -1), north.
                const Point left{int(std::lround(x + uy * HOUSE_SETBACK)), int(std::lround(y - ux * HOUSE_SETBACK))};
                const Point right{int(std::lround(x - uy * HOUSE_SETBACK)), int(std::lround(y + ux * HOUSE_SETBACK))};
                houses_.push_back(House{s, 2 * pair + 1, left});
                houses_.push_back(House{s, 2 * pair + 2, right});
            }
        }
    }
}

void DemoTown::placePois(uint32_t seed) {
    // minstd_rand's sequence is fixed by the standard; the placement uses its raw values only.
    std::minstd_rand random(seed);
    const int blocks = GRID_LINES - 1;
    for (const GroupNames& g : GROUPS) {
        const int group = int(groups_.size());
        groups_.push_back(PoiGroup{g.group, g.symbol, g.layer});
        for (const char16_t* name : g.names) {
            // The order of the draws is part of the layout: swapping, adding or removing one moves
            // the places that follow.
            const int bx = int(random() % blocks), by = int(random() % blocks);
            // Offsets run from -60 to 59 around the middle of a 200 m block, which keeps a place
            // at least 40 m from the grid lines. With bx 3 and dx -60, x is 1840.
            const int dx = int(random() % 120) - 60, dy = int(random() % 120) - 60;
            const Point at{GRID_FIRST + GRID_STEP * bx + GRID_STEP / 2 + dx,
                           GRID_FIRST + GRID_STEP * by + GRID_STEP / 2 + dy};
            pois_.push_back(Poi{name, group, at});
        }
    }
}

int DemoTown::nearestNode(Point p, bool walking) const {
    // Only nodes touched by a permitted edge are candidates; otherwise a walker near the motorway
    // would be snapped to a node with no way on.
    std::vector<bool> usable(nodes_.size(), false);
    for (const RoadEdge& e : edges_) {
        const RoadKind kind = streets_[e.street].kind;
        if (walking ? walkAllowed(kind) : carAllowed(kind))
            usable[e.from] = usable[e.to] = true;
    }
    int best = -1;
    long long bestSq = 0;
    for (int n = 0; n < int(nodes_.size()); ++n) {
        if (!usable[n])
            continue;
        const long long dx = nodes_[n].x - p.x, dy = nodes_[n].y - p.y;
        // Squared distances sort like real ones and need no root. The strict comparison keeps the
        // lowest index on a tie, and best stays -1 when no node qualifies.
        if (best < 0 || dx * dx + dy * dy < bestSq) {
            best = n;
            bestSq = dx * dx + dy * dy;
        }
    }
    return best;
}

} // namespace demo
