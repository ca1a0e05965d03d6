// test-labels: threads
// The connection meter as the pen panel's skin makes it: on the application's trigger from its skin set-up, joining
// the map's current session and hearing it, following a new session after a close, and never called by a session
// once it is gone, also while the session reports on its own threads or while a close stops it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "maplet/SessionHolder.h"
#include "mutil/Trigger.h"
#include "peloxmc/MMCMemoryMeter.h"
#include "peloxmc/PenDialogFixture.h"
#include "protocol/Session.h"
#include "support/SessionCloseGate.h"

namespace {

const char* const PANEL_SKIN = "C_MEMMETER=com.tarnwell.peloxmc,MMCMemoryMeter,#none,0,0,1\nR_MEMMETER=0,0,1,1\n";

class MMCMemoryMeterTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        extendSkin(PANEL_SKIN);
        openPanel();
        panel->lock();
        meter = dynamic_cast<MMCMemoryMeter*>(pen()->findCreatedChild(String(u"MEMMETER"), true));
        panel->unlock();
        ASSERT_NE(nullptr, meter);
    }
    void TearDown() override
    {
        if (mapPanel)
            mapPanel->sessionHolder->close();
        PenDialogFixture::TearDown();
    }
    // The meter deleted as the panel deletes its widgets.
    void deleteMeter()
    {
        panel->lock();
        pen()->deleteChild(meter);
        panel->unlock();
        meter = nullptr;
    }
    Session* session() { return mapPanel->sessionHolder->getSession(); }
    // An answer to a call the client does not know: the session reads it and tells its listeners.
    void unknownAnswer() { peer->answer(vorlinkpeer::Out().i16(20100).i32(999999).i16(0).str(u"noise").bytes()); }
    // A request the service answers: the session reports its pending list with its byte counters.
    void answeredRequest() { ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE)); }

    MMCMemoryMeter* meter = nullptr;
};

TEST_F(MMCMemoryMeterTest, TicksOnTheApplicationsTriggerAndIsNeverHit)
{
    EXPECT_EQ(app->getTrigger(), meter->theTrigger);
    EXPECT_FALSE(meter->contains(0, 0));
}

TEST_F(MMCMemoryMeterTest, JoinsTheCurrentSessionAndHearsIt)
{
    stepOnlyByHand(meter);
    fire(meter);
    EXPECT_EQ(nullptr, meter->getListened()) << "no session yet";
    startService();
    fire(meter);
    EXPECT_EQ(session(), meter->getListened());
    answeredRequest();
    EXPECT_TRUE(within5s([&] { return meter->getLastReceived() > 0; })) << "the session's report reached it";
    // Asked again, it stays one listener: one report per event still.
    fire(meter);
    EXPECT_EQ(session(), meter->getListened());
}

// The closed session was deleted with its list of listeners; the meter moves to the new one without touching it.
TEST_F(MMCMemoryMeterTest, FollowsTheNewSessionAfterAClose)
{
    stepOnlyByHand(meter);
    startService();
    fire(meter);
    ASSERT_EQ(session(), meter->getListened());
    mapPanel->sessionHolder->close();
    fire(meter);
    EXPECT_EQ(nullptr, meter->getListened());
    peer.reset();
    startService();
    fire(meter);
    EXPECT_EQ(session(), meter->getListened());
    answeredRequest();
    EXPECT_TRUE(within5s([&] { return meter->getLastReceived() > 0; }));
}

// Deleted while the session keeps reading answers on its own thread: no report reaches the meter afterwards.
TEST_F(MMCMemoryMeterTest, GoesWhileItsSessionReports)
{
    stepOnlyByHand(meter);
    startService();
    fire(meter);
    ASSERT_EQ(session(), meter->getListened());
    std::atomic<bool> stop{false};
    std::thread answers([&] {
        for (int i = 0; i < 400 && !stop.load(); ++i)
            unknownAnswer();
    });
    answeredRequest();
    deleteMeter();
    // The session goes on reporting to whoever is still listed.
    answeredRequest();
    stop = true;
    answers.join();
}

// Deleted while still listed at a session that stays open: the session's later reports find no meter.
TEST_F(MMCMemoryMeterTest, ASessionThatStaysOpenNoLongerCallsAGoneMeter)
{
    stepOnlyByHand(meter);
    startService();
    fire(meter);
    deleteMeter();
    answeredRequest();
    unknownAnswer();
    answeredRequest();
}

// Deleted while another thread closes its session: the session, no longer the holder's, still reports during its
// stop, and the meter must have left it before it goes.
TEST_F(MMCMemoryMeterTest, GoesWhileItsSessionCloses)
{
    stepOnlyByHand(meter);
    startService();
    fire(meter);
    Session* closing = session();
    ASSERT_EQ(closing, meter->getListened());
    SessionCloseGate gate(mapPanel->sessionHolder);
    // Added after the meter, it is told first.
    closing->setListener(&gate, true);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        mapPanel->sessionHolder->close();
        closed = true;
    });
    const bool heldUp = gate.waitEntered([&] { return closed.load(); });
    deleteMeter();
    gate.release();
    closer.join();
    EXPECT_TRUE(heldUp) << "the stop reports to the session's listeners";
}

} // namespace
