// Ovals and object groups: the 201 outline points at the declared width and height in metres (measured with the
// haversine formula on the sphere of the map's datum), the box, centres held in the raster, and groups running
// through their members' centres in id order.
#include "peloxmrc/MRCObjectGroup.h"
#include "peloxmrc/MRCOval.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "ObjectTestSupport.h"
#include "mapengine/VLKPMap.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;

// The mean radius of the WGS-84 ellipsoid.
constexpr double EARTH_RADIUS = 6371008.8;
constexpr double DEGREE = 3.14159265358979323846 / 180;

// Metres between two points given in degrees, on the sphere.
double haversine(double lon1, double lat1, double lon2, double lat2)
{
    double dLat = (lat2 - lat1) * DEGREE, dLon = (lon2 - lon1) * DEGREE;
    double a = std::pow(std::sin(dLat / 2), 2) + std::cos(lat1 * DEGREE) * std::cos(lat2 * DEGREE) * std::pow(std::sin(dLon / 2), 2);
    return 2 * EARTH_RADIUS * std::asin(std::sqrt(a));
}

class MRCOvalGroupTest : public ObjectTest {
protected:
    double lonOf(int x) { return map->xToWorld(x) / 60; }
    double latOf(int y) { return map->yToWorld(y) / 60; }

    std::unique_ptr<MRCOval> oval(double lon, double lat, int width, int height)
    {
        std::unique_ptr<MRCOval> o(new MRCOval(&owner, nullptr, String(u"oval")));
        o->readDeclaration(R().coordinate(u"Center", lon, lat).i32(u"Width", width).i32(u"Height", height).build(), false);
        o->computeMapCoordinates(map);
        return o;
    }
    std::unique_ptr<MRCLocation> point(const char* id, double lon, double lat)
    {
        std::unique_ptr<MRCLocation> p(new MRCLocation(&owner, nullptr, nullptr, nullptr, String(id)));
        p->readDeclaration(R().coordinate(u"Coordinate", lon, lat).build(), false);
        p->computeMapCoordinates(map);
        owner.objects[id] = p.get();
        return p;
    }
};

}  // namespace

// 2000 m wide and 1000 m high at 50.05 degrees north: every outline point lies on that ellipse as the sphere
// measures it. Tolerance 1 % of the squared radius (half a per cent of the radius): the map measures on the
// ellipsoid (east-west about 0.37 % apart from the sphere here) and the points are whole map units of about 0.6 m.
TEST_F(MRCOvalGroupTest, TheOutlineLiesAtTheDeclaredWidthAndHeightInMetres)
{
    double lon = 610.0, lat = 3003.0;
    auto o = oval(lon, lat, 2000, 1000);
    ASSERT_TRUE(o->placed);
    ASSERT_EQ(o->pointCount, MRCOval::OUTLINE_POINTS);
    double cLon = lon / 60, cLat = lat / 60;
    for (int i = 0; i < o->pointCount; i++) {
        double pLon = lonOf(o->xs[i]), pLat = latOf(o->ys[i]);
        double east = haversine(cLon, cLat, pLon, cLat);
        double north = haversine(cLon, cLat, cLon, pLat);
        double onEllipse = std::pow(east / 1000, 2) + std::pow(north / 500, 2);
        EXPECT_NEAR(onEllipse, 1.0, 0.01) << "point " << i;
    }
    // The first point is due east, the 51st due south (y grows downwards), and the last closes the ring.
    EXPECT_NEAR(haversine(cLon, cLat, lonOf(o->xs[0]), latOf(o->ys[0])), 1000, 10);
    EXPECT_LT(latOf(o->ys[50]), cLat);
    EXPECT_NEAR(haversine(cLon, cLat, lonOf(o->xs[50]), latOf(o->ys[50])), 500, 5);
    EXPECT_NEAR(o->xs[200], o->xs[0], 1);
    EXPECT_NEAR(o->ys[200], o->ys[0], 1);
    // The box spans the width and the height.
    EXPECT_NEAR(haversine(lonOf(o->left), cLat, lonOf(o->right), cLat), 2000, 20);
    EXPECT_NEAR(haversine(cLon, latOf(o->top), cLon, latOf(o->bottom)), 1000, 10);
}

TEST_F(MRCOvalGroupTest, TheOvalsBoxCornersAreItsCentre)
{
    auto o = oval(600.5, 3003.0, 400, 200);
    EXPECT_EQ(o->x, o->maxX);
    EXPECT_EQ(o->y, o->maxY);
    EXPECT_EQ(o->x, 1000);
    EXPECT_TRUE(o->instanceof(OID_MRCOVAL));
    EXPECT_TRUE(o->instanceof(OID_MRCPOLYGON));
    String text;
    o->getObjectInfo(0, o.get(), text);
    EXPECT_EQ(utf8(text), "MRCPolygon");
}

// On a fine raster (about 8 units a metre east-west) the largest sizes reach far beyond the int range.
TEST_F(MRCOvalGroupTest, ExtremeSizesAndPlacesStayInTheRaster)
{
    map->scaleX = map->scaleY = 0.00005;
    for (int size : {INT_MAX, INT_MIN, -5000}) {
        auto o = oval(600.0, 3000.0, size, size);
        for (int edge : {o->left, o->right}) {
            EXPECT_GE(edge, 0);
            EXPECT_LE(edge, map->rasterWidth);
        }
        for (int edge : {o->top, o->bottom}) {
            EXPECT_GE(edge, 0);
            EXPECT_LE(edge, map->rasterHeight);
        }
        for (int i = 0; i < o->pointCount; i++) {
            EXPECT_GE(o->xs[i], 0);
            EXPECT_LE(o->xs[i], map->rasterWidth);
            EXPECT_GE(o->ys[i], 0);
            EXPECT_LE(o->ys[i], map->rasterHeight);
        }
    }
    auto far = oval(1e9, -1e9, 100, 100);
    EXPECT_EQ(far->x, map->rasterWidth);
    EXPECT_EQ(far->y, map->rasterHeight);
}

// On the largest raster a map may have, an oval of no size beyond its far corner is held at the corner: its box
// and every outline point are that corner.
TEST_F(MRCOvalGroupTest, AnOvalAtTheFarCornerOfTheLargestRaster)
{
    map->rasterWidth = map->rasterHeight = VLKPMap::MAX_RASTER_SIDE;
    auto o = oval(1e12, -1e12, 0, 0);
    EXPECT_EQ(o->left, VLKPMap::MAX_RASTER_SIDE);
    EXPECT_EQ(o->right, VLKPMap::MAX_RASTER_SIDE);
    EXPECT_EQ(o->top, VLKPMap::MAX_RASTER_SIDE);
    EXPECT_EQ(o->bottom, VLKPMap::MAX_RASTER_SIDE);
    ASSERT_EQ(o->pointCount, MRCOval::OUTLINE_POINTS);
    for (int i = 0; i < o->pointCount; i++) {
        EXPECT_EQ(o->xs[i], VLKPMap::MAX_RASTER_SIDE) << "point " << i;
        EXPECT_EQ(o->ys[i], VLKPMap::MAX_RASTER_SIDE) << "point " << i;
    }
}

TEST_F(MRCOvalGroupTest, OvalReadingKeepsTheColoursAndCopiesUpdates)
{
    MRCOval o(&owner, nullptr, String(u"oval"));
    o.readDeclaration(nullptr, false);
    EXPECT_TRUE(logged("parentMGeneric not set"));
    o.readDeclaration(R().color(u"FillColor", 1, 2, 3, 255).color(u"BorderColor", 4, 5, 6, 255).i32(u"Width", 10).build(), false);
    EXPECT_EQ(o.fillColor->getBlue(), 3);
    EXPECT_EQ(o.strokeColor->getRed(), 4);
    EXPECT_EQ(o.width, 10);
    MGeneric* change = R().i32(u"Width", 300).i32(u"Height", 100).coordinate(u"Center", 600.5, 3003.0).str(u"Description", u"zone").build();
    o.readDeclaration(change, true);
    delete change;
    EXPECT_EQ(o.width, 300);
    EXPECT_EQ(utf8(o.getDescription()), "zone");
    o.computeMapCoordinates(map);
    EXPECT_EQ(o.pointCount, MRCOval::OUTLINE_POINTS);
}

// Members "b", "a" and "c" at three places: the group's line runs through a, b, c.
TEST_F(MRCOvalGroupTest, AGroupRunsThroughItsMembersCentresInIdOrder)
{
    auto b = point("b", 600.5, 3000.5);
    auto a = point("a", 600.25, 3000.25);
    auto c = point("c", 600.75, 3000.75);
    MRCObjectGroup group(&owner, nullptr, String(u"g"));
    group.readDeclaration(R().strings(u"MapObjectIDs", {u"b", u"a", u"zz", u"c"}).build(), false);
    EXPECT_EQ(group.memberCount, 4);
    group.computeMapCoordinates(map);
    ASSERT_EQ(group.pointCount, 3);
    EXPECT_EQ(group.xs[0], a->x);
    EXPECT_EQ(group.xs[1], b->x);
    EXPECT_EQ(group.xs[2], c->x);
    EXPECT_EQ(group.ys[2], c->y);
    EXPECT_EQ(group.x, a->x);
    EXPECT_EQ(group.maxX, c->x);
    EXPECT_EQ(group.y, c->y);
    String text;
    group.getObjectInfo(0, &group, text);
    group.getObjectInfo(1, &group, text);
    EXPECT_EQ(utf8(text), "MRCObjectGroupMRCObjectGroup");
    EXPECT_TRUE(group.instanceof(OID_MRCOBJECTGROUP));
}

TEST_F(MRCOvalGroupTest, AGroupThroughAnOvalRunsThroughItsCentre)
{
    auto o = oval(600.5, 3003.0, 2000, 1000);
    owner.objects["o"] = o.get();
    auto p = point("p", 600.25, 3003.0);
    MRCObjectGroup group(&owner, nullptr, String(u"g"));
    group.readDeclaration(R().strings(u"MapObjectIDs", {u"o", u"p"}).build(), false);
    group.computeMapCoordinates(map);
    ASSERT_EQ(group.pointCount, 2);
    EXPECT_EQ(group.xs[0], o->x);
    EXPECT_EQ(group.ys[0], o->y);
}

// Only a record with ids replaces the members: a new record without them, or with an empty list, keeps those
// there were, and an update is read from the group's own copy.
TEST_F(MRCOvalGroupTest, OnlyARecordWithIdsReplacesTheMembers)
{
    auto a = point("a", 600.25, 3000.25);
    auto b = point("b", 600.5, 3000.5);
    auto c = point("c", 600.75, 3000.75);
    MRCObjectGroup group(&owner, nullptr, String(u"g"));
    group.readDeclaration(R().strings(u"MapObjectIDs", {u"b", u"a"}).build(), false);
    group.readDeclaration(R().str(u"Description", u"no ids").build(), false);
    ASSERT_EQ(group.memberCount, 2);
    group.computeMapCoordinates(map);
    ASSERT_EQ(group.pointCount, 2);
    EXPECT_EQ(group.xs[0], a->x);
    EXPECT_EQ(group.xs[1], b->x);

    MGeneric* change = R().strings(u"MapObjectIDs", {u"c", u"a"}).build();
    group.readDeclaration(change, true);
    delete change;
    ASSERT_EQ(group.memberCount, 2);
    EXPECT_EQ(utf8(String(group.memberIds[0])), "a");
    EXPECT_EQ(utf8(String(group.memberIds[1])), "c");
    group.placed = false;
    group.computeMapCoordinates(map);
    ASSERT_EQ(group.pointCount, 2);
    EXPECT_EQ(group.xs[1], c->x);
    group.readDeclaration(R().strings(u"MapObjectIDs", {}).build(), false);
    ASSERT_EQ(group.memberCount, 2);
    EXPECT_EQ(utf8(String(group.memberIds[1])), "c");
}

// A member declared after its group is picked up at the group's next update, which names only the group (as the
// map command "UpdatePeloxLocation" does) and carries no member ids.
TEST_F(MRCOvalGroupTest, AMemberDeclaredLaterIsPickedUpAtTheGroupsNextUpdate)
{
    auto a = point("a", 600.25, 3000.25);
    MRCObjectGroup group(&owner, nullptr, String(u"g"));
    group.readDeclaration(R().strings(u"MapObjectIDs", {u"a", u"b"}).build(), false);
    group.computeMapCoordinates(map);
    EXPECT_EQ(group.pointCount, 1);
    auto b = point("b", 600.5, 3000.5);
    MGeneric* update = R().strings(u"MapObjectID", {u"g"}).i32(u"MaxMPP", 5000).build();
    group.placed = false;
    group.readDeclaration(update, true);
    delete update;
    group.computeMapCoordinates(map);
    EXPECT_EQ(group.memberCount, 2);
    ASSERT_EQ(group.pointCount, 2);
    EXPECT_EQ(group.xs[1], b->x);
    EXPECT_EQ(group.maxMPP, 5000.0);
}
