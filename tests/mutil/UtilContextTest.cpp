// The utility context of slot 5: its request counter and the thread reaper.
#include <gtest/gtest.h>

#include "mbase/GlobalContext.h"
#include "mutil/Reapable.h"
#include "mutil/UtilContext.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Reports its destruction; finished when told.
class Held : public Reapable {
public:
    Held(int& deaths, bool finished) : deaths(deaths), finished(finished) {}
    ~Held() override { ++deaths; }
    bool isFinished() override { return finished; }
    int& deaths;
    bool finished;
};

// When deleted it hands its own worker to the reaper, as a transport does with a connection still busy.
class Handing : public Reapable {
public:
    Handing(ThreadReaper& reaper, Reapable* worker) : reaper(reaper), worker(worker) {}
    ~Handing() override { reaper.add(worker); }
    bool isFinished() override { return finished; }
    ThreadReaper& reaper;
    Reapable* worker;
    bool finished = false;
};

class UtilContextTest : public LoggedRuntimeTest {
protected:
    void startPackages() override { UtilContext::create(); }
    void stopPackages() override { UtilContext::destroy(); }
};

}  // namespace

TEST_F(UtilContextTest, createFillsSlotFiveAndDestroyEmptiesIt) {
    UtilContext* context = UtilContext::getInstance();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, GlobalContext::getSlot(GlobalContext::SLOT_UTIL));
    EXPECT_EQ(0, context->nextRequestId);
    UtilContext::destroy();
    EXPECT_EQ(nullptr, GlobalContext::getSlot(GlobalContext::SLOT_UTIL));
    UtilContext::create();
}

TEST_F(UtilContextTest, requestIdsCountFromZero) {
    UtilContext* context = UtilContext::getInstance();
    EXPECT_EQ(0, context->takeRequestId());
    EXPECT_EQ(1, context->takeRequestId());
    EXPECT_EQ(2, context->nextRequestId);
}

TEST_F(UtilContextTest, reaperDeletesFinishedObjectsOnly) {
    int deaths = 0;
    ThreadReaper& reaper = UtilContext::getInstance()->reaper;
    Held* slow = new Held(deaths, false);
    reaper.add(slow);
    EXPECT_EQ(1, reaper.size());
    reaper.add(new Held(deaths, true));
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(1, reaper.size());
    slow->finished = true;
    reaper.purge();
    EXPECT_EQ(2, deaths);
    EXPECT_EQ(0, reaper.size());
}

TEST_F(UtilContextTest, reaperCopesWithAnObjectThatHandsOverAnotherWhenDeleted) {
    int deaths = 0;
    ThreadReaper& reaper = UtilContext::getInstance()->reaper;
    Held* earlier = new Held(deaths, false);
    reaper.add(earlier);
    Held* worker = new Held(deaths, false);
    Handing* handing = new Handing(reaper, worker);
    reaper.add(handing);
    EXPECT_EQ(2, reaper.size());
    // The worker's thread ends just after it is given up: the purge that the hand-over starts deletes it
    // and the earlier object while the outer purge is still walking.
    handing->finished = true;
    worker->finished = true;
    earlier->finished = true;
    reaper.purge();
    EXPECT_EQ(2, deaths);
    EXPECT_EQ(0, reaper.size());
}

TEST_F(UtilContextTest, destroyPurgesOnceAndKeepsUnfinishedObjects) {
    int deaths = 0;
    Held unfinished(deaths, false);
    ThreadReaper& reaper = UtilContext::getInstance()->reaper;
    reaper.add(&unfinished);
    Held* done = new Held(deaths, false);
    reaper.add(done);
    done->finished = true;
    UtilContext::destroy();
    EXPECT_EQ(1, deaths);
    UtilContext::create();
}
