// test-labels: threads
// The data traffic panel over the pen panel, headless, as the skin makes it: hidden until the map session's
// counters move, then showing their figure in its label and hiding again 1500 ms after the last change on the test
// clock; a new session, equal counters and the panel switched off while data flows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "maplet/SessionHolder.h"
#include "mutil/Listener.h"
#include "mwt/Label.h"
#include "mutil/Trigger.h"
#include "peloxmc/MMCConnectionStatePanel.h"
#include "peloxmc/PenDialogFixture.h"
#include "peloxmc/TrafficCounter.h"
#include "platform/os/Clock.h"
#include "protocol/Session.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, NAVY = 0x000080;

// The panel on a navy bar at the top of the map, its label over it with a text of the skin's own.
const char* const PANEL_SKIN = "C_CONNSTATE=com.tarnwell.peloxmc,MMCConnectionStatePanel,connstate,0,0,1\n"
                               "R_CONNSTATE=20,20,160,16\n";
const char* const STATE_SKIN = "IMAGE=connrows\nR_TILE0=16,0,4,4\nF_FONT=DejaVu Sans,0,10\n"
                               "C_LBL_TRAFFIC=mwt,Label,#none,0,0,1\nR_LBL_TRAFFIC=2,2,80,-1\n"
                               "R_LBL_TRAFFIC_FGCOL=0,255,255,255\nLBL_TRAFFIC_ARGS=traffic\nPRESHOW=LBL_TRAFFIC\n";
// A point of the bar that the label's text never covers.
constexpr int BAR_X = 170, BAR_Y = 30;

// Counts the answers a session has read whole.
class ReadAnswers : public Listener {
public:
    int notification(ListenerSupport*, MWORD kind, MWORD, MWORD, MWORD value, MWORD, MWORD) override
    {
        if (kind == 2 && value == 0)
            ++count;
        return 0;
    }
    std::atomic<int> count{0};
};

class MMCConnectionStatePanelTest : public PenDialogFixture {
protected:
    void SetUp() override
    {
        PenDialogFixture::SetUp();
        ASSERT_TRUE(paintertest::writeLogo(root.file("app/skins/test/connrows.gif"), 24, 8, {WHITE, YELLOW, NAVY}));
        root.write("app/skins/test/connstate.prop", STATE_SKIN);
        extendSkin(PANEL_SKIN);
        openPanel();
        state = make();
        ASSERT_NE(nullptr, state);
        ASSERT_NE(nullptr, state->getLabel());
    }
    void TearDown() override
    {
        if (mapPanel)
            mapPanel->sessionHolder->close();
        PenDialogFixture::TearDown();
    }
    // The panel as the skin makes it, stepped by the test alone.
    MMCConnectionStatePanel* make()
    {
        panel->lock();
        auto* made = dynamic_cast<MMCConnectionStatePanel*>(pen()->findCreatedChild(String(u"CONNSTATE"), true));
        panel->unlock();
        if (made && made->theTrigger)
            stepOnlyByHand(made);
        return made;
    }
    // A fresh panel, with its count starting again.
    void remake()
    {
        panel->lock();
        pen()->deleteChild(state);
        panel->unlock();
        state = make();
    }
    // A new session of the panel's, the old one closed.
    void reconnect()
    {
        mapPanel->sessionHolder->close();
        peer.reset();
        startService();
        session()->setListener(&reads, true);
    }
    Session* session() { return mapPanel->sessionHolder->getSession(); }
    int64_t total()
    {
        const TransportCounters& c = session()->getCounters();
        return c.getReceived() + c.getSent();
    }
    // About size bytes that the client reads and drops: an answer to a call it does not know, of letters that do
    // not compress.
    void traffic(int size)
    {
        std::u16string noise;
        for (int i = 0; i < size; i++) {
            seed = seed * 1103515245u + 12345u;
            noise.push_back(static_cast<char16_t>(u'a' + (seed >> 16) % 26));
        }
        const int64_t before = session()->getCounters().getReceived();
        const int read = reads.count.load();
        peer->answer(vorlinkpeer::Out().i16(20100).i32(999999).i16(0).str(noise).bytes());
        ASSERT_TRUE(within5s([&] { return session()->getCounters().getReceived() >= before + size / 2; }));
        // Its bytes all counted before the next step reads the counters.
        ASSERT_TRUE(within5s([&] { return reads.count.load() > read; }));
    }
    void update()
    {
        panel->lock();
        state->update();
        panel->unlock();
    }
    void setActive(bool flag)
    {
        panel->lock();
        state->setActive(flag);
        panel->unlock();
    }
    std::u16string label()
    {
        Label* l = state->getLabel();
        return l->lineCount() > 0 ? std::u16string(l->lineAt(0).c_str()) : std::u16string();
    }
    static std::u16string kb(int figure)
    {
        const std::string digits = std::to_string(figure) + " kb";
        return std::u16string(digits.begin(), digits.end());
    }

    MMCConnectionStatePanel* state = nullptr;
    uint32_t seed = 12345;
    ReadAnswers reads;
};

TEST_F(MMCConnectionStatePanelTest, TicksOnTheApplicationsTriggerFromItsSkinSetUp)
{
    panel->lock();
    pen()->deleteChild(state);
    auto* made = dynamic_cast<MMCConnectionStatePanel*>(pen()->findCreatedChild(String(u"CONNSTATE"), true));
    panel->unlock();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(app->getTrigger(), made->theTrigger);
    state = made;
}

// Without a session nothing is counted: the panel stays hidden and its label keeps the skin's text.
TEST_F(MMCConnectionStatePanelTest, NothingShowsWithoutASession)
{
    update();
    EXPECT_FALSE(state->isVisible());
    EXPECT_EQ(u"traffic", label());
}

// Data that flows shows the panel over the map with the figure of every byte so far; 1500 ms after the last change
// it still shows, a millisecond later it hides and the map is there again.
TEST_F(MMCConnectionStatePanelTest, ShowsTheFigureWhileDataFlowsAndHidesAfterTheLastChange)
{
    const uint32_t mapColour = colourAt(BAR_X, BAR_Y);
    ASSERT_NE(NAVY, mapColour);
    reconnect();
    traffic(12000);
    update();
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(kb(TrafficCounter::figureFor(total())), label());
    show();
    EXPECT_EQ(NAVY, colourAt(BAR_X, BAR_Y)) << "the bar over the map";
    int light = 0;
    for (int y = 20; y < 36; ++y)
        for (int x = 20; x < 100; ++x) {
            const uint32_t c = colourAt(x, y);
            light += (c >> 16 & 0xFF) > 0xC0 && (c >> 8 & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
        }
    EXPECT_GT(light, 10) << "the figure in white on the bar";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_CONNSTATE_PNG", root.file("connstate.png")));
    plat::TestClock::advance(MMCConnectionStatePanel::SHOWN_FOR);
    update();
    EXPECT_TRUE(state->isVisible()) << "hidden only more than 1500 ms after the change";
    plat::TestClock::advance(1);
    update();
    EXPECT_FALSE(state->isVisible());
    show();
    EXPECT_EQ(mapColour, colourAt(BAR_X, BAR_Y));
}

TEST_F(MMCConnectionStatePanelTest, EdgeCases)
{
    struct Row {
        const char* name;
        std::function<void()> steps;
    };
    const Row rows[] = {
        {"a counter falling back carries the old session's bytes",
         [&] {
             traffic(12000);
             update();
             const int64_t first = total();
             reconnect();
             ASSERT_LT(total(), first) << "the new session counts from 0";
             update();
             EXPECT_EQ(kb(TrafficCounter::figureFor(first + total())), label());
             EXPECT_NE(kb(TrafficCounter::figureFor(total())), label()) << "the new session alone shows less";
         }},
        {"equal counters change neither the label nor the change time",
         [&] {
             traffic(12000);
             update();
             const std::u16string shown = label();
             plat::TestClock::advance(1000);
             update();
             EXPECT_TRUE(state->isVisible());
             EXPECT_EQ(shown, label());
             plat::TestClock::advance(MMCConnectionStatePanel::SHOWN_FOR - 1000 + 1);
             update();
             EXPECT_FALSE(state->isVisible()) << "hidden 1500 ms after the change, not after the last update";
         }},
        {"switched off while data flows, it hides and later changes only update the label",
         [&] {
             traffic(12000);
             update();
             ASSERT_TRUE(state->isVisible());
             setActive(false);
             EXPECT_FALSE(state->isVisible());
             const std::u16string before = label();
             traffic(20000);
             update();
             EXPECT_FALSE(state->isVisible());
             EXPECT_EQ(kb(TrafficCounter::figureFor(total())), label());
             EXPECT_NE(before, label());
             plat::TestClock::advance(5000);
             setActive(true);
             EXPECT_TRUE(state->isVisible()) << "switched on, it shows as after a change";
             plat::TestClock::advance(MMCConnectionStatePanel::SHOWN_FOR);
             update();
             EXPECT_TRUE(state->isVisible());
             plat::TestClock::advance(1);
             update();
             EXPECT_FALSE(state->isVisible());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        remake();
        ASSERT_NE(nullptr, state);
        reconnect();
        row.steps();
    }
}

} // namespace
