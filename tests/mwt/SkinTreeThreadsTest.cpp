// test-labels: threads
// The widget tree changed from worker threads under the panel's lock while the UI thread paints it and the panel's
// thread handles posted events.
#include <gtest/gtest.h>

#include <atomic>

#include "support/SkinAppRuntime.h"
#include "support/Within.h"

namespace {

class SkinTreeThreadsTest : public SkinAppRuntimeTest {};

// Adds, shows, moves, hides and removes widgets under the panel's lock, and posts events to the label.
struct TreeChanger : Runnable {
    SkinRP* panel;
    MWTComponent* top;
    TestLabel* label;
    int rounds = 150;
    void run() override
    {
        String shared(u"#none");
        String frameName(u"FRAME");
        for (int i = 0; i < rounds; ++i) {
            panel->lock();
            TestLabel* c = new TestLabel;
            c->setLayer(1);
            c->home.set(i % 200, 60, 30, 20);
            c->initSkin(top, &shared);
            top->addChild(c, -1);
            c->setVisible(true);
            if (MWTComponent* frame = top->findChild(frameName))
                frame->setVisible(i % 2 == 0);
            c->repaint();
            panel->unlock();
            label->postEvent(7100, label, i, 0, false, nullptr, nullptr);
            panel->lock();
            top->removeChild(c);
            delete c;
            panel->unlock();
        }
    }
};

TEST_F(SkinTreeThreadsTest, WorkersChangeTheTreeUnderThePanelLockWhileTheUIThreadPaints)
{
    openApp();
    fireTrigger();  // starts the panel's thread
    TestLabel* label = static_cast<TestLabel*>(child("LABEL"));
    ASSERT_NE(nullptr, label);
    TreeChanger a, b;
    for (TreeChanger* t : {&a, &b}) {
        t->panel = panel;
        t->top = top;
        t->label = label;
    }
    Thread first(&a, String(u"changer1"));
    Thread second(&b, String(u"changer2"));
    first.start();
    second.start();
    int paints = 0;
    EXPECT_TRUE(within5s([&] {
        panel->repaint();
        pump();
        ++paints;
        return !first.isAlive() && !second.isAlive();
    }));
    ASSERT_TRUE(first.join(10000));
    ASSERT_TRUE(second.join(10000));
    EXPECT_GT(paints, 0);
    ASSERT_TRUE(within5s([&] { return (int)label->seenOf(7100).size() >= a.rounds + b.rounds; }));
    for (const TestLabel::Seen& s : label->seenOf(7100))
        EXPECT_EQ(u"SkinRP", s.threadName);
    panel->lock();
    EXPECT_EQ(3, top->children.size());  // only the preshown children are left
    panel->unlock();
}

} // namespace
