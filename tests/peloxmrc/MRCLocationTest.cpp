// The map-object base: declaration fields and updates, coordinates converted once into map units and held in the
// raster, the paint-rule list and the rule choice by resolution (empty slots included), icons with and without
// rules, handler and properties, and the text and number getters.
#include "peloxmrc/MRCLocation.h"

#include <gtest/gtest.h>

#include <memory>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapObjectPainter.h"
#include "maplet/MapletClassIds.h"
#include "maplet/ObjectInfoProvider.h"
#include "ObjectTestSupport.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCLocationPaintRule.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;

class MRCLocationTest : public ObjectTest {
protected:
    std::unique_ptr<MRCLocation> declare(const R& record)
    {
        std::unique_ptr<MRCLocation> object(new MRCLocation(&owner, nullptr, nullptr, nullptr, String(u"loc")));
        object->readDeclaration(record.build(), false);
        return object;
    }
    // An update record stays the caller's.
    static void update(MRCLocation& object, const R& record)
    {
        std::unique_ptr<MGeneric> r(record.build());
        object.readDeclaration(r.get(), true);
    }
    static R rule(int minMPP, int symbol) { return R().i32(u"MinMPP", minMPP).i32(u"SymbolID", symbol); }
};

// A handler component with all three faces.
class Handler : public Object, public MapObjectPainter, public ObjectInfoProvider {
public:
    bool instanceof(int classId) const override
    {
        return classId == OID_MAPOBJECTPAINTER || classId == OID_OBJECTINFOPROVIDER || Object::instanceof(classId);
    }
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject*, int, MapTransform*, int, int, int) override { return false; }
    void getObjectInfo(int, VLKObject*, String&) override {}
};

}  // namespace

TEST_F(MRCLocationTest, AnswersItsOwnIdAndTheMapLayersOnly)
{
    MRCLocation object(&owner, String(u"x"));
    EXPECT_TRUE(object.instanceof(OID_MRCLOCATION));
    EXPECT_TRUE(object.instanceof(OID_MAPLAYER));
    EXPECT_FALSE(object.instanceof(OID_VLKOBJECT));
    EXPECT_EQ(object.id, -1);
    EXPECT_FALSE(object.visible);
    EXPECT_FALSE(object.placed);
}

TEST_F(MRCLocationTest, ReadsTheDeclarationFieldsByNameAndType)
{
    auto object = declare(R().str(u"MapObjectID", u"loc")
                              .coordinate(u"coordinate", 600.5, 3000.25)
                              .i32(u"SymbolID", 37)
                              .str(u"SymbolID", u"99")
                              .i32(u"MAXMPP", 4000)
                              .i32(u"MinMPP", 10)
                              .i32(u"Transparency", 128)
                              .str(u"Description", u"Cafe")
                              .str(u"LogoURL", u"http://host/logo.gif")
                              .i32(u"URL", 5)
                              .str(u"Unknown", u"x"));
    EXPECT_EQ(object->longitude, 600.5);
    EXPECT_EQ(object->latitude, 3000.25);
    EXPECT_EQ(object->symbolId, 37);
    EXPECT_EQ(object->maxMPP, 4000.0);
    EXPECT_EQ(object->minMPP, 10.0);
    EXPECT_EQ(object->transparency, 128);
    EXPECT_EQ(utf8(object->getDescription()), "Cafe");
    EXPECT_EQ(utf8(object->getSTRING(0)), "Cafe");
    EXPECT_EQ(utf8(object->getSTRING(1)), "http://host/logo.gif");
    EXPECT_FALSE(object->acceptsMouseOver);
    EXPECT_FALSE(object->placed);
}

// 0.5 arc minutes east of the map's corner is 1000 units; the map's raster holds everything declared outside it.
TEST_F(MRCLocationTest, CoordinatesAreConvertedOnceIntoMapUnitsHeldInTheRaster)
{
    auto object = declare(R().coordinate(u"Coordinate", 600.5, 3000 + 0.0005 * (1000000 - 2500)));
    object->computeMapCoordinates(map);
    EXPECT_TRUE(object->placed);
    EXPECT_EQ(object->x, 1000);
    EXPECT_EQ(object->y, 2500);
    EXPECT_EQ(object->maxX, 1000);
    EXPECT_EQ(object->maxY, 2500);
    EXPECT_FALSE(logged("cannot calculate Map Coordinates"));
    object->computeMapCoordinates(map);
    EXPECT_TRUE(logged("cannot calculate Map Coordinates"));

    auto far = declare(R().coordinate(u"Coordinate", 1e300, -1e300));
    far->computeMapCoordinates(map);
    EXPECT_EQ(far->x, map->rasterWidth);
    EXPECT_EQ(far->y, map->rasterHeight);
    // Without "Coordinate" the object lies at longitude 0, latitude 0: west and south of this map.
    auto none = declare(R().i32(u"SymbolID", 1));
    none->computeMapCoordinates(map);
    EXPECT_EQ(none->longitude, 0.0);
    EXPECT_EQ(none->x, 0);
    EXPECT_EQ(none->y, map->rasterHeight);
}

TEST_F(MRCLocationTest, WithoutAReadyMapTheCoordinatesAreStillComputedAndLogged)
{
    auto object = declare(R().coordinate(u"Coordinate", 600.5, 3000.0));
    object->computeMapCoordinates(nullptr);
    EXPECT_FALSE(object->placed);
    EXPECT_TRUE(logged("cannot calculate Map Coordinates"));
    map->infoRead = false;
    object->computeMapCoordinates(map);
    EXPECT_TRUE(object->placed);
    EXPECT_EQ(object->x, 1000);
}

TEST_F(MRCLocationTest, PaintRulesAreReadInTheOrderOfTheirNumbers)
{
    auto object = declare(R().rec(u"PaintRule:1", rule(100, 2)).rec(u"paintrule:0", rule(0, 1)).rec(u"PaintRule:1", rule(200, 3)));
    ASSERT_EQ(object->paintRules.size(), 2);
    EXPECT_EQ(static_cast<MRCLocationPaintRule*>(object->paintRules.elementAt(0))->getSymbolId(), 1);
    EXPECT_EQ(static_cast<MRCLocationPaintRule*>(object->paintRules.elementAt(1))->getSymbolId(), 3);
    // The rules were taken out of the declaration.
    EXPECT_EQ(object->parentMGeneric->getMGENERIC(2), nullptr);
    EXPECT_NE(object->parentMGeneric->getMGENERIC(0), nullptr);
}

namespace {

struct ChoiceRow {
    const char* name;
    double mpp;
    int symbol;  // -1: no rule
    double upper;
};

class RuleChoiceTest : public MRCLocationTest, public ::testing::WithParamInterface<ChoiceRow> {};

}  // namespace

// Rules from 0, 100 and 1000 MPP on an object drawn up to 5000.
TEST_P(RuleChoiceTest, EachRuleCoversUpToTheNextRulesMinimum)
{
    auto object = declare(R().i32(u"MaxMPP", 5000).rec(u"PaintRule:0", rule(0, 10)).rec(u"PaintRule:1", rule(100, 11)).rec(
        u"PaintRule:2", rule(1000, 12)));
    double upper = -1;
    MRCLocationPaintRule* chosen = object->chooseRule(GetParam().mpp, upper);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getSymbolId(), GetParam().symbol);
    EXPECT_EQ(upper, GetParam().upper);
    FixedView view(GetParam().mpp);
    object->prepareIcon(&view);
    EXPECT_EQ(object->activeRule, chosen);
    EXPECT_EQ(object->getIconStyle(), &chosen->icon);
    EXPECT_EQ(object->getSymbolId(), GetParam().symbol);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RuleChoiceTest,
                         ::testing::Values(ChoiceRow{"First", 50, 10, 100}, ChoiceRow{"SecondAtItsMinimum", 100, 11, 1000},
                                           ChoiceRow{"LastUpToTheObjectsMaximum", 4000, 12, 5000},
                                           ChoiceRow{"BeyondTheObjectsMaximum", 6000, 12, 5000}),
                         [](const ::testing::TestParamInfo<ChoiceRow>& info) { return info.param.name; });

TEST_F(MRCLocationTest, BelowTheFirstRuleTheObjectsOwnIconIsUsed)
{
    auto object = declare(R().i32(u"SymbolID", 5).i32(u"Transparency", 200).rec(u"PaintRule:0", rule(10, 1)));
    FixedView view(5);
    object->prepareIcon(&view);
    EXPECT_EQ(object->activeRule, nullptr);
    EXPECT_EQ(object->getIconStyle(), &object->icon);
    ASSERT_EQ(owner.asks.size(), 1u);
    EXPECT_EQ(owner.asks[0].symbolId, 5);
    EXPECT_EQ(owner.asks[0].scale, 1.0);
    EXPECT_EQ(owner.asks[0].transparency, 200);
    EXPECT_EQ(owner.asks[0].minSize, 5);
    object->prepareIcon(&view);
    EXPECT_EQ(owner.asks.size(), 1u);
    EXPECT_EQ(object->icon.symbolId, 5);
}

// A rule command may leave empty slots: they are passed over, and the rule below one ends where the next rule
// that is there begins.
TEST_F(MRCLocationTest, EmptyRuleSlotsArePassedOver)
{
    auto object = declare(R().i32(u"MaxMPP", 5000).rec(u"PaintRule:0", rule(0, 10)).rec(u"PaintRule:1", rule(100, 11)).rec(
        u"PaintRule:2", rule(1000, 12)));
    delete static_cast<MRCLocationPaintRule*>(object->paintRules.elementAt(1));
    object->paintRules.setElementAt(nullptr, 1);
    object->paintRules.setElementAt(nullptr, 4);
    double upper = 0;
    MRCLocationPaintRule* chosen = object->chooseRule(500, upper);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->getSymbolId(), 10);
    EXPECT_EQ(upper, 1000);
    chosen = object->chooseRule(2000, upper);
    EXPECT_EQ(chosen->getSymbolId(), 12);
    EXPECT_EQ(upper, 5000);
    FixedView view(500);
    object->prepareIcon(&view);
    EXPECT_EQ(object->getSymbolId(), 10);
}

TEST_F(MRCLocationTest, AnUpdateWithOnlyASymbolForgetsTheLogo)
{
    auto object = declare(R().i32(u"SymbolID", 5).str(u"LogoURL", u"http://host/old.gif"));
    FixedView view(1);
    object->prepareIcon(&view);
    EXPECT_EQ(owner.asks.back().url, "http://host/old.gif");
    update(*object, R().i32(u"SymbolID", 8));
    EXPECT_EQ(object->logoUrlIndex, -1);
    EXPECT_EQ(object->logoUrl, nullptr);
    object->prepareIcon(&view);
    ASSERT_EQ(owner.asks.size(), 2u);
    EXPECT_EQ(owner.asks[1].symbolId, 8);
    EXPECT_EQ(owner.asks[1].url, "");
}

TEST_F(MRCLocationTest, AnUpdateWithLogoAndSymbolKeepsBothInEitherOrder)
{
    for (bool logoFirst : {true, false}) {
        owner.asks.clear();
        auto object = declare(R().i32(u"SymbolID", 5).str(u"LogoURL", u"http://host/old.gif"));
        FixedView view(1);
        object->prepareIcon(&view);
        R change = logoFirst ? R().str(u"LogoURL", u"http://host/new.gif").i32(u"SymbolID", 9)
                             : R().i32(u"SymbolID", 9).str(u"LogoURL", u"http://host/new.gif");
        update(*object, change);
        EXPECT_EQ(object->symbolId, 9) << logoFirst;
        ASSERT_NE(object->logoUrl, nullptr);
        object->prepareIcon(&view);
        ASSERT_EQ(owner.asks.size(), 2u);
        EXPECT_EQ(owner.asks[1].symbolId, 9) << logoFirst;
        EXPECT_EQ(owner.asks[1].url, "http://host/new.gif") << logoFirst;
    }
}

TEST_F(MRCLocationTest, AnUpdateOfTransparencyLoadsTheIconAgain)
{
    auto object = declare(R().i32(u"SymbolID", 5));
    FixedView view(1);
    object->prepareIcon(&view);
    update(*object, R().i32(u"Transparency", 90).coordinate(u"Coordinate", 601.0, 3001.0).i32(u"MaxMPP", 77));
    EXPECT_EQ(object->longitude, 601.0);
    EXPECT_EQ(object->maxMPP, 77.0);
    object->prepareIcon(&view);
    ASSERT_EQ(owner.asks.size(), 2u);
    EXPECT_EQ(owner.asks[1].transparency, 90);
    // An update keeps the declaration record and its rules.
    EXPECT_NE(object->parentMGeneric, nullptr);
}

TEST_F(MRCLocationTest, AMouseOverLogoIsLoadedWithTheNormalSymbol)
{
    auto object = declare(R().i32(u"SymbolID", 5).str(u"LogoURLOnMouseOver", u"http://host/over.gif"));
    EXPECT_TRUE(object->acceptsMouseOver);
    object->mouseOver = true;
    FixedView view(1);
    object->prepareIcon(&view);
    ASSERT_EQ(owner.asks.size(), 1u);
    EXPECT_EQ(owner.asks[0].symbolId, 5);
    EXPECT_EQ(owner.asks[0].url, "http://host/over.gif");
    EXPECT_EQ(object->mouseOverIconCache.size(), 1);
    EXPECT_EQ(object->iconCache.size(), 0);

    update(*object, R().i32(u"SymbolIDOnMouseOver", 6));
    EXPECT_EQ(object->mouseOverLogoUrlIndex, -1);
    EXPECT_EQ(object->mouseOverSymbolId, 6);
    EXPECT_EQ(object->mouseOverIconCache.size(), 0);
    update(*object, R().str(u"LogoURLOnMouseOver", u"http://host/over2.gif"));
    EXPECT_EQ(object->mouseOverSymbolId, -1);
    object->prepareIcon(&view);
    EXPECT_EQ(owner.asks.back().url, "http://host/over2.gif");
}

TEST_F(MRCLocationTest, DescriptionsAreReplacedButNeverAdded)
{
    auto described = declare(R().str(u"Description", u"old"));
    update(*described, R().str(u"Description", u"new"));
    EXPECT_EQ(utf8(described->getDescription()), "new");
    auto plain = declare(R().i32(u"SymbolID", 1));
    update(*plain, R().str(u"Description", u"new"));
    EXPECT_EQ(utf8(plain->getDescription()), "");
    EXPECT_TRUE(logged("Cannot update description, since a description can only be replaced, not added"));
}

TEST_F(MRCLocationTest, GettersOfNumbersAndTexts)
{
    auto object = declare(R().i32(u"SymbolID", 12));
    int out = -7;
    EXPECT_FALSE(object->getIntProperty(out, 6));
    EXPECT_EQ(out, -7);
    EXPECT_TRUE(object->getIntProperty(out, 3));
    EXPECT_EQ(out, 12);
    EXPECT_EQ(utf8(object->getSTRING(7)), "");
    EXPECT_TRUE(logged("unsuported index in getSTRING: 7"));
    EXPECT_EQ(utf8(object->getSTRING(0)), "");
    EXPECT_FALSE(object->containsPoint(nullptr, 0, 0));
}

TEST_F(MRCLocationTest, CustomizeNamesAHandlerAndProperties)
{
    Handler handler;
    owner.handlers["MyHandler"] = &handler;
    auto object = declare(R().rec(
        u"Customize", R().str(u"Handler", u"MyHandler").recs(u"Properties", {R().str(u"k", u"key1").str(u"v", u"one"),
                                                                              R().str(u"k", u"key1").str(u"v", u"two"),
                                                                              R().str(u"k", u"key2").str(u"v", u"three")})));
    EXPECT_TRUE(logged("customize not supported"));
    EXPECT_FALSE(logged("should only be called if mgLock is aquired"));
    EXPECT_EQ(object->painter, static_cast<MapObjectPainter*>(&handler));
    EXPECT_EQ(object->infoProvider, static_cast<ObjectInfoProvider*>(&handler));
    EXPECT_EQ(object->objectHandler, nullptr);
    EXPECT_EQ(object->properties.size(), 2);
    String key(u"key1");
    EXPECT_EQ(utf8(*static_cast<String*>(object->properties.get(&key))), "two");

    // A name that no component has leaves the faces alone.
    auto other = declare(R().rec(u"Customize", R().str(u"Handler", u"Nobody")));
    EXPECT_EQ(other->painter, nullptr);
}

// A new declaration record replaces the old one: positions found in the old record mean nothing in the new one.
TEST_F(MRCLocationTest, ARedeclarationForgetsTheOldRecordsFieldPositions)
{
    auto object = declare(R().i32(u"SymbolID", 1).str(u"Description", u"d").str(u"LogoURL", u"http://host/a.gif"));
    object->readDeclaration(R().str(u"X", u"x").str(u"Y", u"y").str(u"Z", u"z").build(), false);
    EXPECT_EQ(utf8(object->getDescription()), "");
    EXPECT_EQ(utf8(object->getSTRING(1)), "");
    FixedView view(1);
    object->prepareIcon(&view);
    EXPECT_EQ(owner.asks.back().url, "");
}

TEST_F(MRCLocationTest, AnAnimatedRuleIsToldApart)
{
    auto object = declare(R().rec(u"PaintRule:0", R().i32(u"MinMPP", 0).recs(u"AnimationSteps",
                                                                           {R().i32(u"SymbolID", 3).i32(u"Duration", 100)})));
    FixedView view(10);
    object->prepareIcon(&view);
    EXPECT_TRUE(object->hasAnimatedRule());
    EXPECT_EQ(object->getSymbolId(), 3);
}
