// test-labels: threads
// Map objects between threads: animation rules moved on by a running trigger while the render thread prepares
// their icons and the command thread deletes them, and lines updated while they are hit-tested and read.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "mapengine/PointBuffer.h"
#include "mutil/Trigger.h"
#include "ObjectTestSupport.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/MRCPolyline.h"
#include "protocol/MGeneric.h"
#include "support/Within.h"

using namespace mrctest;

namespace {

using R = DeclarationRecord;

// Fired at every round of the trigger, so that steps change while the test runs. Registered by the test once
// built (a rule registers itself at the end of its own construction, before a subclass's part exists), and
// unregistered before its own part goes.
class EveryRoundRule : public AnimationPaintRule {
public:
    using AnimationPaintRule::AnimationPaintRule;
    ~EveryRoundRule() override
    {
        leaveTrigger();
    }
    int getInterval() override { return 0; }
};

class MapObjectThreadsTest : public ObjectTest {};

}  // namespace

TEST_F(MapObjectThreadsTest, AnimationRulesAreDeletedWhileTheTriggerMovesThemOn)
{
    Trigger trigger(1, String(u"NATRI"));
    FixedView view(10);
    for (int round = 0; round < 20; round++) {
        std::unique_ptr<MRCLocation> object(new MRCLocation(&owner, nullptr, nullptr, nullptr, String(u"a")));
        object->readDeclaration(R().i32(u"SymbolID", 1).build(), false);
        MGeneric* record = R().i32(u"MinMPP", 0)
                               .recs(u"AnimationSteps", {R().i32(u"SymbolID", 5).i32(u"Duration", 0),
                                                         R().i32(u"SymbolID", 6).i32(u"Duration", 0)})
                               .build();
        EveryRoundRule* rule = new EveryRoundRule(record, &owner);
        object->mgLock.lock();
        object->paintRules.addElement(rule);
        object->mgLock.unlock();
        trigger.registerClient(rule, true);

        std::atomic<bool> stop{false};
        std::thread render([&] {
            while (!stop.load()) {
                object->mgLock.lock();
                object->prepareIcon(&view);
                object->getSymbolId();
                object->mgLock.unlock();
            }
        });
        int before = owner.repaints.load();
        EXPECT_TRUE(within5s([&] { return owner.repaints.load() >= before + 3; }));
        stop.store(true);
        render.join();
        // The rule leaves the trigger on this thread while the trigger thread keeps running.
        object.reset();
    }
}

TEST_F(MapObjectThreadsTest, LinesAreUpdatedWhileTheyAreHitTestedAndRead)
{
    MRCPolyline line(&owner, nullptr, String(u"l"));
    line.readDeclaration(R().coordinates({600.5, 601.0}, {3000.5, 3000.5})
                             .recs(u"StrokePaintRules", {R::lineRule(u"ROADS", 5000, {R::strokeDetail(0, 3, R::color(1, 2, 3, 255), 0)})})
                             .build(),
                         false);
    line.computeMapCoordinates(map);
    line.visible = true;
    FixedView view(10, 10);
    std::atomic<bool> stop{false};
    const int probeY = line.y;
    std::thread painter([&] {
        PointBuffer points;
        while (!stop.load()) {
            line.mgLock.lock();
            line.decodeGeometry(points);
            line.mgLock.unlock();
            line.containsPoint(&view, 1200, probeY);
            line.getStrokeWidth(0, 100);
            line.getStrokeColor(0, 100);
            line.getStrokePhase(0);
            line.getDescription();
        }
    });
    for (int i = 0; i < 300; i++) {
        std::unique_ptr<MGeneric> change(
            R().coordinates({600.5, 601.0 + i * 0.001, 601.5}, {3000.5, 3000.5, 3000.6})
                .str(u"Description", u"moving")
                .recs(u"StrokePaintRules", {R::lineRule(u"ROADS", 5000, {R::strokeDetail(0, i, R::color(1, 2, 3, 255), 0)})})
                .build());
        line.readDeclaration(change.get(), true);
        line.computeMapCoordinates(map);
    }
    stop.store(true);
    painter.join();
    EXPECT_EQ(line.getStrokeWidth(0, 100), 299);
    EXPECT_EQ(line.pointCount, 3);
}
