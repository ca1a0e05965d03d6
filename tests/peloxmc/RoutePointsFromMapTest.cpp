// Route points taken from the map: the middle of the view as start, destination or via point of the route plan in
// degrees, marked on the map; a second start replacing the first; take-me-there with and without a position; nothing
// without an open map; the route cleared with its via points.
#include "peloxmc/RoutePointsFromMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mbase/Vector.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/PositionSource.h"
#include "peloxmc/RouteMapFixture.h"

namespace {

class RoutePointsFromMapTest : public RouteMapFixture {
protected:
    RoutePlan* plan() { return static_cast<RoutePlan*>(pen()->getServiceContext()->getRouteParams()); }
    // The raster point of a position in degrees, through the map's own conversion.
    std::pair<int, int> rasterOf(const NamedPosition& p)
    {
        return {map()->worldToX(p.longitude * 60.0), map()->worldToY(p.latitude * 60.0)};
    }
    std::vector<std::string> marks()
    {
        std::vector<std::string> out;
        for (const paneltest::PanelCall& c : pen()->calls.named("setRoutePoint"))
            out.push_back(c.args.at(0) + " " + c.args.at(1) + " " + c.args.at(2) + " " + c.args.at(3));
        return out;
    }
    bool set(int code, const NamedPosition* position = nullptr)
    {
        panel->lock();
        const bool done = RoutePointsFromMap::setRoutePointFromMap(pen(), code, position);
        panel->unlock();
        return done;
    }
};

struct PointRow {
    const char* name;
    int code;
    const char* paramsAsked;  // the argument of getRouteParams, or "" when the plan is taken from the context
};

class RoutePointKindTest : public RoutePointsFromMapTest, public ::testing::WithParamInterface<PointRow> {};

TEST_P(RoutePointKindTest, TheMiddleOfTheViewBecomesThePointInDegrees)
{
    const PointRow& row = GetParam();
    openMap();
    centreOn(1500, 2600);
    if (row.code == RoutePointsFromMap::VIA)
        pen()->getServiceContext()->setRouteParams(new RoutePlan);
    ASSERT_TRUE(set(row.code));

    ASSERT_NE(nullptr, plan());
    const NamedPosition* p = row.code == RoutePointsFromMap::START         ? plan()->startPosition
                             : row.code == RoutePointsFromMap::DESTINATION ? plan()->destPosition
                             : plan()->viaPoints.size() == 1
                                 ? static_cast<NamedPosition*>(plan()->viaPoints.elementAt(0))
                                 : nullptr;
    ASSERT_NE(nullptr, p);
    EXPECT_NEAR(1500, rasterOf(*p).first, 1);
    EXPECT_NEAR(2600, rasterOf(*p).second, 1);
    EXPECT_EQ((std::vector<std::string>{std::to_string(row.code) + " 1500 2600 true"}), marks());
    const std::vector<paneltest::PanelCall> asked = pen()->calls.named("getRouteParams");
    if (row.paramsAsked[0]) {
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(row.paramsAsked, asked[0].args.at(0));
    } else {
        EXPECT_TRUE(asked.empty()) << "the via point joins the context's plan";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoutePointKindTest,
                         ::testing::Values(PointRow{"Start", RoutePointsFromMap::START, "true"},
                                           PointRow{"Destination", RoutePointsFromMap::DESTINATION, "false"},
                                           PointRow{"Via", RoutePointsFromMap::VIA, ""}),
                         [](const ::testing::TestParamInfo<PointRow>& info) { return info.param.name; });

TEST_F(RoutePointsFromMapTest, ASecondStartReplacesTheFirstAndViasAddUp)
{
    openMap();
    centreOn(1000, 1000);
    ASSERT_TRUE(set(RoutePointsFromMap::START));
    ASSERT_TRUE(set(RoutePointsFromMap::VIA));
    centreOn(3000, 2000);
    ASSERT_TRUE(set(RoutePointsFromMap::START));
    ASSERT_TRUE(set(RoutePointsFromMap::VIA));
    EXPECT_NEAR(3000, rasterOf(*plan()->startPosition).first, 1);
    EXPECT_EQ(nullptr, plan()->destPosition);
    EXPECT_EQ(2, plan()->viaPoints.size());
}

// The device's position as the panel's position source gives it, in arc minutes.
class FixedSource : public PositionSource {
public:
    FixedSource(double x, double y) : x(x), y(y) {}
    bool getPosition(double& outX, double& outY) override
    {
        outX = x;
        outY = y;
        return true;
    }
    bool query(int, int) override { return true; }
    double x, y;
};

TEST_F(RoutePointsFromMapTest, TakeMeThereSetsOnlyTheStartFromThePosition)
{
    openMap();
    // Without a position source, or with a fix that is not a number, nothing changes.
    for (PositionSource* source : {static_cast<PositionSource*>(nullptr),
                                   static_cast<PositionSource*>(new FixedSource(std::nan(""), std::nan("")))}) {
        pen()->setPositionSource(source);
        panel->lock();
        EXPECT_FALSE(pen()->routeTakeMeThere());
        panel->unlock();
        EXPECT_EQ(nullptr, plan());
        EXPECT_TRUE(pen()->calls.all().empty());
    }

    pen()->setPositionSource(new FixedSource(map()->xToWorld(2200), map()->yToWorld(1800)));
    panel->lock();
    ASSERT_TRUE(pen()->routeTakeMeThere());
    String named;
    pen()->getObjectsAt(named, 2200, 1800, false);
    panel->unlock();
    ASSERT_NE(nullptr, plan()->startPosition);
    EXPECT_NEAR(2200, rasterOf(*plan()->startPosition).first, 1);
    EXPECT_NEAR(1800, rasterOf(*plan()->startPosition).second, 1);
    EXPECT_TRUE(plan()->startPosition->text3.equals(&named)) << "named after the map's objects there";
    EXPECT_EQ(nullptr, plan()->destPosition);
    ASSERT_EQ(1u, marks().size());
    EXPECT_EQ("10 2200 1800 true", marks()[0]);
}

TEST_F(RoutePointsFromMapTest, NothingWithoutAnOpenMap)
{
    openClientPanel();
    EXPECT_FALSE(set(RoutePointsFromMap::START));
    EXPECT_EQ(nullptr, plan());
    EXPECT_TRUE(marks().empty());
}

TEST_F(RoutePointsFromMapTest, ClearRouteEmptiesThePlanAndTakesTheFlagsAway)
{
    openMap();
    RoutePlan* p = new RoutePlan;
    p->setStartPosition(new NamedPosition(8.5, 47.0));
    p->setDestPosition(new NamedPosition(9.5, 47.5));
    p->setStartAddress(new Vector(4));
    p->setDestAddress(new Vector(4));
    // The plan owns its via points: clearing deletes them (the leak checker sees any that is lost).
    p->viaPoints.addElement(new NamedPosition(9.0, 47.2));
    p->viaPoints.addElement(new NamedPosition(9.1, 47.3));
    pen()->getServiceContext()->setRouteParams(p);
    panel->lock();
    RoutePointsFromMap::clearRoute(pen());
    panel->unlock();
    EXPECT_EQ(0, p->viaPoints.size());
    EXPECT_EQ(nullptr, p->startPosition);
    EXPECT_EQ(nullptr, p->destPosition);
    EXPECT_EQ(nullptr, p->startAddress);
    EXPECT_EQ(nullptr, p->destAddress);
    EXPECT_EQ(1u, pen()->calls.named("clearRoutePoints").size());

    // Without a plan only the flags go.
    pen()->getServiceContext()->setRouteParams(nullptr);
    panel->lock();
    RoutePointsFromMap::clearRoute(pen());
    panel->unlock();
    EXPECT_EQ(2u, pen()->calls.named("clearRoutePoints").size());
}

} // namespace
