// Paint rules against worked values: the location rule's scale and scale step by resolution, the rule factory, the
// line rules' details, widths, colours, phases and icon texts, and the animation rule's step times on the test
// clock at the trigger's 100 ms.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mbase/GlobalContext.h"
#include "ObjectTestSupport.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCLocationPaintRule.h"
#include "peloxmrc/MRCPaintRuleFactory.h"
#include "peloxmrc/MRCPolygon.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "platform/os/Clock.h"
#include "protocol/MGeneric.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;

// The scales are passed smallest first. Since the scale falls as the resolution number grows,
// maxScale belongs to minMPP and minScale to the far end of the range, which is not part of the
// record but is given to each lookup.
R locationRule(int minMPP, double minScale, double maxScale, int symbol)
{
    return R().i32(u"MinMPP", minMPP).dbl(u"MinScaleFactor", minScale).dbl(u"MaxScaleFactor", maxScale).i32(u"SymbolID",
                                                                                                                symbol);
}

// One resolution and what it must give. The scale is the exact value on the line, the step is its
// cache slot, and loadScale is the size asked of the owner. In these rows loadScale is 1 minus a
// tenth per step: 0.75 falls in step 2 and is loaded at 0.8.
struct ScaleRow {
    const char* name;
    double mpp;
    double scale;
    int step;
    double loadScale;
};

// ObjectTest is already a gtest fixture, so the rows come in through WithParamInterface.
// TestWithParam would bring a second Test base.
class LocationRuleScaleTest : public ObjectTest, public ::testing::WithParamInterface<ScaleRow> {};

}  // namespace

// "MinMPP" 100, scale 1.0 at the bottom of the range falling to 0.5 at its top, 1100.
TEST_P(LocationRuleScaleTest, ScaleAndStepFollowTheResolution)
{
    const ScaleRow& row = GetParam();
    MRCLocationPaintRule rule(locationRule(100, 0.5, 1.0, 7).build(), &owner);
    // The scale falls in a straight line: at 600 it is 1.0 - (500 / 1000) * 0.5 = 0.75. The line
    // goes on past the top of the range, so 2100 gives 1.0 - 2 * 0.5 = 0.0. That scale still has a
    // slot, the last one, 9.
    EXPECT_DOUBLE_EQ(rule.getScaleFactor(row.mpp, 1100), row.scale);
    EXPECT_EQ(MRCLocationPaintRule::scaleStep(rule.getScaleFactor(row.mpp, 1100)), row.step);
    FixedView view(row.mpp);
    rule.prepareIcon(&view, 1100);
    // A failed ASSERT leaves the test here, before the lines below index an empty list.
    ASSERT_EQ(owner.asks.size(), 1u);
    // The size asked for is that of the step, not the exact scale, so nearby resolutions can share
    // one loaded icon. The tolerance absorbs rounding in working out the step's size.
    EXPECT_NEAR(owner.asks[0].scale, row.loadScale, 1e-12);
    EXPECT_EQ(owner.asks[0].symbolId, 7);
    EXPECT_EQ(owner.asks[0].url, "");
    EXPECT_EQ(owner.asks[0].transparency, 255);
    EXPECT_EQ(owner.asks[0].minSize, 5);
    // The next draw at the same step is served from the cache.
    rule.prepareIcon(&view, 1100);
    EXPECT_EQ(owner.asks.size(), 1u);
    EXPECT_EQ(rule.icon.symbolId, 7);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, LocationRuleScaleTest,
                         ::testing::Values(ScaleRow{"BottomOfRange", 100, 1.0, 0, 1.0},
                                           ScaleRow{"Middle", 600, 0.75, 2, 0.8},
                                           ScaleRow{"TopOfRange", 1100, 0.5, 5, 0.5},
                                           ScaleRow{"BeyondTheTop", 2100, 0.0, 9, 0.1}),
                         [](const ::testing::TestParamInfo<ScaleRow>& info) { return info.param.name; });

// With "MinMPP" equal to the top of the range the slope would divide by zero. The rule must answer
// the largest scale instead, both at the single point of the range and beyond it.
TEST_F(ObjectTest, ARangeOfNoWidthShowsTheLargestScale)
{
    MRCLocationPaintRule rule(locationRule(100, 0.5, 0.8, 1).build(), &owner);
    EXPECT_DOUBLE_EQ(rule.getScaleFactor(100, 100), 0.8);
    EXPECT_DOUBLE_EQ(rule.getScaleFactor(150, 100), 0.8);
    FixedView view(100);
    rule.prepareIcon(&view, 100);
    ASSERT_EQ(owner.asks.size(), 1u);
    // 0.8 is itself the size of step 2, so here the scale and the size asked for agree.
    EXPECT_NEAR(owner.asks[0].scale, 0.8, 1e-12);
}

// A "MaxScaleFactor" above 1 gives scales above 1 at the bottom of the range: shown at full size, cached at step 0.
TEST_F(ObjectTest, ScalesAboveOneAreShownAtFullSizeFromStepZero)
{
    // At resolution 0 the scale is 3.0. Taken in tenths below 1 its step would be negative, and
    // the step is an index into the icon cache, so it has to be held at 0.
    MRCLocationPaintRule rule(locationRule(0, 1.0, 3.0, 2).build(), &owner);
    EXPECT_EQ(MRCLocationPaintRule::scaleStep(rule.getScaleFactor(0, 1000)), 0);
    FixedView view(0);
    rule.prepareIcon(&view, 1000);
    rule.prepareIcon(&view, 1000);
    // Two draws and one request show that the icon stored at slot 0 is found again.
    ASSERT_EQ(owner.asks.size(), 1u);
    EXPECT_NEAR(owner.asks[0].scale, 1.0, 1e-12);
    ASSERT_GE(rule.iconCache.size(), 1);
    EXPECT_NE(rule.iconCache.elementAt(0), nullptr);
    // The other end is held as well: a scale far below zero gives the last step, 9, and not an
    // index past it.
    EXPECT_EQ(MRCLocationPaintRule::scaleStep(-4.0), 9);
}

TEST_F(ObjectTest, ARuleWithoutFieldsHasItsDefaults)
{
    // The record holds a field the rule does not know, so it is present and not empty, yet each
    // value below must come from the defaults.
    MRCLocationPaintRule rule(R().str(u"Other", u"x").build(), &owner);
    EXPECT_EQ(rule.getMinMPP(), -1);
    EXPECT_EQ(rule.getSymbolId(), -1);
    EXPECT_EQ(rule.getLogoUrl(), nullptr);
    EXPECT_EQ(rule.minScaleFactor, 0.0);
    EXPECT_EQ(rule.maxScaleFactor, 1.0);
    EXPECT_TRUE(rule.instanceof(OID_MRCPAINTRULEBASE));
    EXPECT_FALSE(rule.instanceof(OID_ANIMATIONPAINTRULE));
}

TEST_F(ObjectTest, FieldsAreReadByNameWithoutCaseAndTypeTheLastWinning)
{
    // "MinMPP" appears twice in different case, 5 and then 50, and the later one stays. "SymbolID"
    // comes once as text and once as a number, and the lookup must end in the number 12.
    MRCLocationPaintRule rule(
        R().i32(u"minmpp", 5).str(u"SymbolID", u"12").i32(u"SYMBOLID", 12).i32(u"MinMPP", 50).str(u"logourl", u"http://a/b.gif").build(),
        &owner);
    EXPECT_EQ(rule.getMinMPP(), 50);
    EXPECT_EQ(rule.getSymbolId(), 12);
    ASSERT_NE(rule.getLogoUrl(), nullptr);
    EXPECT_EQ(utf8(String(rule.getLogoUrl())), "http://a/b.gif");
    FixedView view(60);
    rule.prepareIcon(&view, 100);
    EXPECT_EQ(owner.asks.at(0).url, "http://a/b.gif");
}

TEST_F(ObjectTest, AFailedLoadIsAskedAgainAtTheNextDraw)
{
    // The owner refuses to load. A failure must leave the cache slot empty, or the icon would stay
    // missing once loading works again.
    owner.loads = false;
    MRCLocationPaintRule rule(locationRule(0, 1, 1, 3).build(), &owner);
    FixedView view(10);
    rule.prepareIcon(&view, 100);
    rule.prepareIcon(&view, 100);
    // Both scales are 1, so the draws share one step and differ only in whether the owner loads.
    // Two failed draws make two requests. The first good one makes the third, and the last draw is
    // served from the cache.
    EXPECT_EQ(owner.asks.size(), 2u);
    owner.loads = true;
    rule.prepareIcon(&view, 100);
    rule.prepareIcon(&view, 100);
    EXPECT_EQ(owner.asks.size(), 3u);
}

TEST_F(ObjectTest, TheFactoryIsOnePerProcessAndTellsAnimationRules)
{
    MRCPaintRuleFactory* factory = MRCPaintRuleFactory::getInstance();
    EXPECT_EQ(factory, MRCPaintRuleFactory::getInstance());
    EXPECT_EQ(GlobalContext::getObject(String(u"MRCPaintRuleFactory")), factory);
    // The factory hands over a plain pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<MRCLocationPaintRule> plain(factory->createPaintRule(locationRule(0, 1, 1, 1).build(), &owner));
    // The presence of the step list selects the animation rule, and its name is matched without
    // case. The record has no symbol of its own, so the 4 expected below comes from the current
    // step.
    std::unique_ptr<MRCLocationPaintRule> animated(factory->createPaintRule(
        R().i32(u"MinMPP", 0).recs(u"animationsteps", {R().i32(u"SymbolID", 4).i32(u"Duration", 200)}).build(),
        &owner));
    EXPECT_FALSE(plain->instanceof(OID_ANIMATIONPAINTRULE));
    EXPECT_TRUE(animated->instanceof(OID_ANIMATIONPAINTRULE));
    EXPECT_TRUE(animated->instanceof(OID_MRCPAINTRULEBASE));
    EXPECT_EQ(animated->getSymbolId(), 4);
    EXPECT_EQ(factory->createPaintRule(nullptr, &owner), nullptr);
}

namespace {

// Fires the rule as the application trigger's 100 ms client would, the test clock moving with it; answers the
// times (test clock milliseconds since the first tick) at which each step began, and the steps in order.
struct StepLog {
    std::vector<int> steps;
    std::vector<int64_t> starts;
};

StepLog runTicks(AnimationPaintRule& rule, int ticks)
{
    StepLog log;
    // Times count from here, before the clock first moves, so the first tick is logged at 100.
    int64_t start = plat::wallClockMillis();
    int shown = rule.currentStep.load();
    log.steps.push_back(shown);
    log.starts.push_back(0);
    for (int i = 0; i < ticks; i++) {
        // The clock moves before the rule fires, so a change made by tick n is logged at n times
        // 100.
        plat::TestClock::advance(AnimationPaintRule::INTERVAL);
        rule.onTrigger();
        // A tick that leaves the step alone adds no entry, so the log has one entry more than
        // there were changes.
        if (rule.currentStep.load() != shown) {
            shown = rule.currentStep.load();
            log.steps.push_back(shown);
            log.starts.push_back(plat::wallClockMillis() - start);
        }
    }
    return log;
}

class AnimationRuleTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The base fixture is set up first and torn down last. The fixed clock makes the logged
        // times the same on each run.
        plat::TestClock::set(1700000000000LL, 5000);
    }
    void TearDown() override
    {
        // gtest runs TearDown after a failed assertion too, so the set clock does not carry over
        // into later tests.
        plat::TestClock::clear();
        ObjectTest::TearDown();
    }
    static R steps(const std::vector<R>& list) { return R().i32(u"MinMPP", 0).recs(u"AnimationSteps", list); }
};

}  // namespace

TEST_F(AnimationRuleTest, StepsShowForTheirDurationRoundedUpToTheTick)
{
    AnimationPaintRule rule(steps({R().i32(u"SymbolID", 10).i32(u"Duration", 250),
                                   R().i32(u"SymbolID", 11).i32(u"Duration", 500),
                                   R().i32(u"SymbolID", 12).i32(u"Duration", 1000)})
                                .build(),
                            &owner);
    EXPECT_EQ(rule.getInterval(), 100);
    StepLog log = runTicks(rule, 40);
    // The first tick moves straight to step 1; then 500, 1000 and 300 (250 rounded up) milliseconds each.
    std::vector<int> wantSteps = {0, 1, 2, 0, 1, 2, 0};
    // Step 1 runs from 100 to 600 and step 2 to 1600. Step 0 would be over at 1850, but the next
    // tick comes at 1900. From there the round repeats with 500 and 1000.
    std::vector<int64_t> wantStarts = {0, 100, 600, 1600, 1900, 2400, 3400};
    // Forty ticks cover 4000 ms, enough for one more change at 3700, so the log may be longer than
    // the expected part.
    ASSERT_GE(log.steps.size(), wantSteps.size());
    for (size_t i = 0; i < wantSteps.size(); i++) {
        EXPECT_EQ(log.steps[i], wantSteps[i]) << i;
        EXPECT_EQ(log.starts[i], wantStarts[i]) << i;
    }
    // Each change of step asks for one repaint, and a tick without a change asks for none. The
    // starting step is in the log but needed no repaint, hence the 1 taken off.
    EXPECT_EQ(owner.repaints.load(), int(log.steps.size()) - 1);
}

TEST_F(AnimationRuleTest, AZeroDurationShowsOneTickAndAMissingOneASecond)
{
    // A negative duration behaves as zero does: the step still shows until the next tick, so the
    // rule moves on at each of the five ticks.
    AnimationPaintRule zero(steps({R().i32(u"SymbolID", 1).i32(u"Duration", 0),
                                   R().i32(u"SymbolID", 2).i32(u"Duration", -40)})
                                .build(),
                            &owner);
    StepLog z = runTicks(zero, 5);
    std::vector<int64_t> everyTick = {0, 100, 200, 300, 400, 500};
    EXPECT_EQ(z.starts, everyTick);

    AnimationPaintRule plain(steps({R().i32(u"SymbolID", 1), R().i32(u"SymbolID", 2)}).build(), &owner);
    StepLog p = runTicks(plain, 25);
    // After the first tick, which moves on at once, each step lasts 1000 ms: 100, 1100, 2100. The
    // next change would be at 3100, past the 2500 ms run here.
    std::vector<int64_t> seconds = {0, 100, 1100, 2100};
    EXPECT_EQ(p.starts, seconds);
    EXPECT_EQ(plain.getDuration(), AnimationPaintRule::DEFAULT_DURATION);
}

TEST_F(AnimationRuleTest, EachStepLoadsItsOwnIconAndAStepWithoutIconAsksForNoSymbol)
{
    AnimationPaintRule rule(steps({R().i32(u"SymbolID", 21).i32(u"Duration", 100),
                                   R().i32(u"SymbolID", 22).i32(u"Duration", 100)})
                                .build(),
                            &owner);
    FixedView view(10);
    rule.prepareIcon(&view, 100);
    // The clock stands still in this test. A step of 100 ms lasts one tick, so a single call is
    // enough to move on.
    rule.onTrigger();
    EXPECT_EQ(rule.currentStep.load(), 1);
    rule.prepareIcon(&view, 100);
    rule.prepareIcon(&view, 100);
    rule.onTrigger();
    EXPECT_EQ(rule.currentStep.load(), 0);
    rule.prepareIcon(&view, 100);
    // Four draws, two requests: the second draw of step 1 and the return to step 0 are both served
    // from the cache of the step concerned. Returning must also put symbol 21 back into the rule's
    // icon.
    ASSERT_EQ(owner.asks.size(), 2u);
    EXPECT_EQ(owner.asks[0].symbolId, 21);
    EXPECT_EQ(owner.asks[1].symbolId, 22);
    EXPECT_EQ(rule.icon.symbolId, 21);
    // Steps of "Duration" only: symbol -1 and an empty URL.
    AnimationPaintRule bare(steps({R().i32(u"Duration", 100)}).build(), &owner);
    // A step without a symbol or URL still leads to a request. The owner is shared with the rule
    // above, so the newest request is the one to look at.
    bare.prepareIcon(&view, 100);
    EXPECT_EQ(owner.asks.back().symbolId, -1);
    EXPECT_EQ(owner.asks.back().url, "");
}

namespace {

// The trigger fires once while the render thread prepares the icon, just after it chose the step's cache.
class TickDuringPrepare : public AnimationPaintRule {
public:
    using AnimationPaintRule::AnimationPaintRule;
    // This override serves as a hook inside prepareIcon. Firing the trigger from here, on the same
    // thread, gives the interleaving of two threads at the same point on each run.
    const MCHAR* getLogoUrl() override
    {
        if (tickDue) {
            // Cleared before the trigger fires, so the tick happens once and later draws run
            // undisturbed.
            tickDue = false;
            onTrigger();
        }
        // The base is asked after the tick, so its answer can already belong to the next step
        // while the draw still holds the earlier step's cache.
        return AnimationPaintRule::getLogoUrl();
    }
    bool tickDue = false;
};

}  // namespace

TEST_F(AnimationRuleTest, AStepChangeDuringAPrepareLeavesEachStepItsOwnIcon)
{
    TickDuringPrepare rule(steps({R().i32(u"SymbolID", 31).i32(u"Duration", 100),
                                  R().i32(u"SymbolID", 32).i32(u"Duration", 100)})
                               .build(),
                           &owner);
    FixedView view(10);
    rule.tickDue = true;
    rule.prepareIcon(&view, 100);
    // Whatever one draw showed, step 0 and step 1 each show their own symbol from then on.
    for (int step : {1, 0}) {
        // With two steps of one tick each, two ticks at most reach the wanted step, whichever one
        // the interrupted draw left showing.
        for (int tick = 0; tick < 2 && rule.currentStep.load() != step; tick++)
            rule.onTrigger();
        rule.prepareIcon(&view, 100);
        // Had the interrupted draw stored the icon of step 1 in the cache of step 0, step 0 would
        // go on showing 32 here.
        EXPECT_EQ(rule.icon.symbolId, step == 0 ? 31 : 32) << step;
    }
}

namespace {

// A width of 0 stands for no detail applying at that resolution.
struct LookupRow {
    const char* name;
    double mpp;
    int width;
};

class StrokeWidthTest : public ObjectTest, public ::testing::WithParamInterface<LookupRow> {};

}  // namespace

// Stroke rule "MaxMPP" 2000 with details "MinMPP" 500 (width 3) and 0 (width 1).
TEST_P(StrokeWidthTest, TheFirstDetailBelowTheResolutionApplies)
{
    MRCPolyline line(&owner, nullptr, String(u"line"));
    // Details are tried in the order listed, so the one with the higher "MinMPP" has to come
    // first: with 0 in front, a resolution of 1000 would stop there and get width 1.
    line.readDeclaration(R().recs(u"StrokePaintRules",
                                  {R::lineRule(u"ROADS", 2000,
                                               {R::strokeDetail(500, 3, R::color(1, 2, 3, 255), 2),
                                                R::strokeDetail(0, 1, R::color(4, 5, 6, 0), -1)})})
                             .build(),
                         false);
    // The upper bound of the rule is included and the lower bound of a detail is not: 2000 still
    // gives 3, 500 passes on to the second detail and gives 1, and 0 is above neither bound and
    // gives 0.
    EXPECT_EQ(line.getStrokeWidth(0, GetParam().mpp), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, StrokeWidthTest,
                         ::testing::Values(LookupRow{"WideDetail", 1000, 3}, LookupRow{"NarrowDetail", 200, 1},
                                           LookupRow{"AboveTheRule", 3000, 0}, LookupRow{"AtZero", 0, 0},
                                           LookupRow{"AtTheRulesTop", 2000, 3}, LookupRow{"AtTheDetailsBound", 500, 1}),
                         [](const ::testing::TestParamInfo<LookupRow>& info) { return info.param.name; });

TEST_F(ObjectTest, LineRuleLookupsGiveOffsetsColoursPhasesAndTexts)
{
    MRCPolygon area(&owner, nullptr, String(u"area"));
    area.readDeclaration(
        R().color(u"FillColor", 9, 9, 9, 255)
            .recs(u"StrokePaintRules",
                  {R::lineRule(u"roads", 2000,
                               {R::strokeDetail(500, 3, R::color(1, 2, 3, 255), 2),
                                R::strokeDetail(0, 1, R::color(4, 5, 6, 0), -1)}),
                   R::lineRule(u"Areas", 100, {R::strokeDetail(0, 7, R::color(1, 1, 1, 1), 0)})})
            .recs(u"IconPaintRules",
                  {R::lineRule(u"ICONS", 5000,
                               {R::iconDetail(1000, 16, 31, u"first", 80, 4), R::iconDetail(0, 12, 32, u"second", 60, -3)})})
            .recs(u"FillPaintRules", {R::lineRule(u"AREAS", 5000, {R::fillDetail(1000, R::color(200, 100, 50, 255)),
                                                                    R::fillDetail(0, R::color(1, 1, 1, 0))})})
            .build(),
        false);
    EXPECT_EQ(area.getStrokeOffset(0, 1000), 2);
    EXPECT_EQ(area.getStrokeOffset(0, 200), -1);
    Color* c = area.getStrokeColor(0, 1000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRed(), 1);
    EXPECT_EQ(c->getBlue(), 3);
    EXPECT_EQ(area.getStrokeColor(0, 200), nullptr);  // alpha 0: no colour
    EXPECT_EQ(area.getStrokeColor(5, 200), nullptr);
    // The phase name is matched without case: "roads" and "Areas" count as the two known phases.
    // Index 2 is just past the last stroke rule and is answered like an unknown name.
    EXPECT_EQ(area.getStrokePhase(0), MRCPolyline::PHASE_ROADS);
    EXPECT_EQ(area.getStrokePhase(1), MRCPolyline::PHASE_AREAS);
    EXPECT_EQ(area.getStrokePhase(2), MRCPolyline::PHASE_OTHER);
    EXPECT_EQ(area.getIconPhase(0), MRCPolyline::PHASE_OTHER);
    EXPECT_EQ(area.getFillPhase(0), MRCPolyline::PHASE_AREAS);

    EXPECT_EQ(area.getIconRuleCount(), 1);
    EXPECT_EQ(area.getIconWidth(0, 3000), 16);
    EXPECT_EQ(area.getIconWidth(0, 500), 12);
    EXPECT_EQ(area.getIconOffset(0, 500), -3);
    // Field numbers count from 0 along the detail: 3 is the text and 4 the number after it. The
    // last argument is returned when the rule does not apply, as at 6000 above its 5000, or when
    // the field does not exist.
    EXPECT_EQ(area.getIconInt(0, 4, 500, -9), 60);
    EXPECT_EQ(area.getIconInt(0, 4, 6000, -9), -9);
    EXPECT_EQ(area.getIconInt(0, 9, 500, -9), -9);  // no such field in any detail
    EXPECT_EQ(utf8(area.getIconText(0, 3, 500)), "second");
    EXPECT_EQ(utf8(area.getIconText(0, 3, 3000)), "first");
    // 0 is not above the last detail's bound of 0, so no detail applies and the text is empty, not
    // null.
    EXPECT_EQ(utf8(area.getIconText(0, 3, 0)), "");

    Color* fill = area.getFillColor(0, 3000);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->getRed(), 200);
    // A detail of no colour, and a rule outside the list, give the object's fill colour.
    EXPECT_EQ(area.getFillColor(0, 500), area.fillColor);
    EXPECT_EQ(area.getFillColor(3, 500), area.fillColor);
    EXPECT_EQ(area.fillColor->getRed(), 9);
}

// Rules that break the line rule format, and empty slots, are answered with the "nothing applies" values.
TEST_F(ObjectTest, MalformedLineRulesAndEmptySlotsApplyNothing)
{
    MRCPolyline line(&owner, nullptr, String(u"line"));
    // Each rule breaks the format in its own way: bounds and details given as text, no bounds or
    // details at all, a detail whose bound is text, and a detail without fields. The lookups use
    // 50, inside the bound of 100, so it is the format that makes them fail.
    line.readDeclaration(R().recs(u"StrokePaintRules",
                                  {R().str(u"DrawPhase", u"ROADS").str(u"MaxMPP", u"100").str(u"Details", u"")})
                             .recs(u"IconPaintRules", {R().str(u"DrawPhase", u"ROADS")})
                             .recs(u"FillPaintRules", {R::lineRule(u"AREAS", 100, {R().str(u"MinMPP", u"0")}),
                                                       R::lineRule(u"AREAS", 100, {R()})})
                             .build(),
                         false);
    EXPECT_EQ(line.getStrokeWidth(0, 50), 0);
    EXPECT_EQ(line.getStrokeColor(0, 50), nullptr);
    EXPECT_EQ(line.getIconWidth(0, 50), 0);
    EXPECT_EQ(utf8(line.getIconText(0, 3, 50)), "");
    // No "FillColor" is declared here, so the fallback to the object's colour that the polygon
    // test shows has nothing to give, and the answer is null.
    EXPECT_EQ(line.getFillColor(0, 50), nullptr);
    EXPECT_EQ(line.getFillColor(1, 50), nullptr);
    // The list hands back an untyped pointer, so the cast is needed for the right destructor to
    // run. The slot is set to null straight after, or the lookups below would read a deleted rule.
    delete static_cast<MGeneric*>(line.strokeRules.elementAt(0));
    line.strokeRules.setElementAt(nullptr, 0);
    // An empty slot inside the list has a phase of its own, distinct from PHASE_OTHER, which an
    // index past the end gets.
    EXPECT_EQ(line.getStrokePhase(0), MRCPolyline::PHASE_EMPTY);
    EXPECT_EQ(line.getStrokeWidth(0, 50), 0);
}
