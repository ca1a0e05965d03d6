// test-labels: threads
// Hosted edit controls made by a worker while the UI thread paints the panel: the worker holds the panel's lock,
// which the paint takes, so nothing it does there may wait for the UI thread.
#include <gtest/gtest.h>

#include <atomic>

#include "mawt/NativeTextField.h"
#include "mbase/Thread.h"
#include "mwt/AWTPeer.h"
#include "support/Within.h"
#include "WidgetSkinTest.h"

namespace {

class AWTPeerThreadsTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_ED=mwt,AWTPeer,#none,0,0,1\nR_ED=20,40,100,24\nED_ARGS=TextField\n");
    }
};

struct EditMaker : Runnable {
    SkinRP* panel = nullptr;
    MWTComponent* box = nullptr;
    std::atomic<bool>* painted = nullptr;
    std::atomic<int> made{0};
    int rounds = 40;
    void run() override
    {
        while (!painted->load())
            Thread::yield();
        for (int i = 0; i < rounds; ++i) {
            panel->lock();
            MWTComponent* w = box->createChildNoInit(String(u"ED"));
            if (w)
                box->addChild(w, -1);
            panel->unlock();
            ++made;
        }
    }
};

TEST_F(AWTPeerThreadsTest, AWorkerAddsEditControlsWhileTheUIThreadRepaints)
{
    std::atomic<bool> painted{false};
    EditMaker maker;
    maker.panel = panel;
    maker.box = box;
    maker.painted = &painted;
    Thread worker(&maker, String(u"maker"));
    worker.start();
    ASSERT_TRUE(within5s([&] {
        panel->repaint();
        pump();
        painted = true;
        return maker.made.load() == maker.rounds;
    }));
    ASSERT_TRUE(worker.join(5000));
    pump();
    // Every control got its window, with the widget's font, on the UI thread.
    panel->lock();
    int controls = 0;
    for (int i = 0; i < box->createdChildren.size(); ++i) {
        AWTPeer* ed = dynamic_cast<AWTPeer*>(static_cast<MWTComponent*>(box->createdChildren.elementAt(i)));
        if (!ed || !ed->control)
            continue;
        ++controls;
        EXPECT_NE(0u, ed->control->getWindowHandle());
        EXPECT_EQ(ed, panel->nativeOwners.get(ed->control));
    }
    panel->unlock();
    EXPECT_EQ(maker.rounds, controls);
}

struct EditChurner : Runnable {
    SkinRP* panel = nullptr;
    MWTComponent* box = nullptr;
    std::atomic<bool>* painted = nullptr;
    std::atomic<int> done{0};
    int rounds = 40;
    void run() override
    {
        while (!painted->load())
            Thread::yield();
        for (int i = 0; i < rounds; ++i) {
            panel->lock();
            MWTComponent* w = box->createChildNoInit(String(u"ED"));
            if (w) {
                box->addChild(w, -1);
                w->setVisible(true);
                box->deleteChild(w);
            }
            panel->unlock();
            ++done;
        }
    }
};

// Deleting a hosted edit control gives the panel the focus and takes the control's window: from a worker holding
// the panel's lock, neither may wait for the UI thread.
TEST_F(AWTPeerThreadsTest, AWorkerAddsAndDeletesEditControlsWhileTheUIThreadRepaints)
{
    std::atomic<bool> painted{false};
    EditChurner churner;
    churner.panel = panel;
    churner.box = box;
    churner.painted = &painted;
    Thread worker(&churner, String(u"churner"));
    worker.start();
    ASSERT_TRUE(within5s([&] {
        panel->repaint();
        pump();
        painted = true;
        return churner.done.load() == churner.rounds;
    }));
    ASSERT_TRUE(worker.join(5000));
    pump();
    panel->lock();
    EXPECT_EQ(0, panel->nativeOwners.size());
    panel->unlock();
    // Only the tooltip is left in the panel.
    EXPECT_EQ(1, panel->getComponentCount());
}

} // namespace
