// test-labels: threads
// Hosted edit controls made by a worker while the UI thread paints the panel: the worker holds the panel's lock,
// which the paint takes, so nothing it does there may wait for the UI thread; and taken away by a worker while the
// UI thread types into them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mawt/Component.h"
#include "mawt/NativeTextField.h"
#include "mawt/Toolkit.h"
#include "mbase/Thread.h"
#include "mutil/Trigger.h"
#include "platform/ui/WindowSystem.h"
#include "mwt/AWTPeer.h"
#include "support/Within.h"
#include "WidgetSkinTest.h"

namespace {

// Once the UI thread has painted, makes rounds edit controls under the panel's lock; when churn is set, shows
// each and deletes it again.
struct EditWorker : Runnable {
    SkinRP* panel = nullptr;
    MWTComponent* box = nullptr;
    bool churn = false;
    // With churn: each control gets a long text and stays until the UI thread has typed into it.
    bool typedInto = false;
    std::atomic<MWTComponent*> shown{nullptr};
    std::atomic<int> keys{0};
    std::atomic<bool> painted{false};
    std::atomic<int> done{0};
    int rounds = 40;
    void run() override
    {
        while (!painted.load())
            Thread::yield();
        for (int i = 0; i < rounds; ++i) {
            panel->lock();
            MWTComponent* w = box->createChildNoInit(String(u"ED"));
            if (w) {
                box->addChild(w, -1);
                if (churn) {
                    w->setVisible(true);
                    if (typedInto)
                        awaitKeys(w);
                    box->deleteChild(w);
                }
            }
            panel->unlock();
            ++done;
        }
    }
    // Lets go of the panel until the UI thread has typed a few keys into w, then takes it again.
    void awaitKeys(MWTComponent* w)
    {
        static_cast<AWTPeer*>(w)->setText(String(u"a text longer than any kept inline"));
        const int before = keys.load();
        shown = w;
        panel->unlock();
        within5s([&] { return keys.load() >= before + 3; });
        panel->lock();
        shown = nullptr;
    }
};

class AWTPeerThreadsTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_ED=mwt,AWTPeer,#none,0,0,1\nR_ED=20,40,100,24\nED_ARGS=TextField\n");
    }

    // Runs the worker on its own thread while the UI thread keeps repainting the panel, until it has done all its
    // rounds and ended; then lets the UI thread finish what the worker left it.
    void runWhileRepainting(EditWorker& editor)
    {
        editor.panel = panel;
        editor.box = box;
        Thread worker(&editor, String(u"editor"));
        worker.start();
        ASSERT_TRUE(within5s([&] {
            panel->repaint();
            pump();
            editor.painted = true;
            return editor.done.load() == editor.rounds;
        }));
        ASSERT_TRUE(worker.join(5000));
        pump();
    }
};

TEST_F(AWTPeerThreadsTest, AWorkerAddsEditControlsWhileTheUIThreadRepaints)
{
    EditWorker maker;
    ASSERT_NO_FATAL_FAILURE(runWhileRepainting(maker));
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

// Deleting a hosted edit control gives the panel the focus and takes the control's window: from a worker holding
// the panel's lock, neither may wait for the UI thread.
TEST_F(AWTPeerThreadsTest, AWorkerAddsAndDeletesEditControlsWhileTheUIThreadRepaints)
{
    EditWorker churner;
    churner.churn = true;
    ASSERT_NO_FATAL_FAILURE(runWhileRepainting(churner));
    panel->lock();
    EXPECT_EQ(0, panel->nativeOwners.size());
    panel->unlock();
    // Only the tooltip is left in the panel.
    EXPECT_EQ(1, panel->getComponentCount());
}

// Keys typed into edit controls that a worker takes away meanwhile: the control may handle a key for a window that
// has gone, whose text reads empty, with the caret kept at the end of the long text it had.
TEST_F(AWTPeerThreadsTest, KeysTypedIntoEditControlsThatAWorkerTakesAwayAreHandled)
{
    EditWorker churner;
    churner.churn = true;
    churner.typedInto = true;
    churner.panel = panel;
    churner.box = box;
    churner.painted = true;
    Thread worker(&churner, String(u"editor"));
    worker.start();
    ASSERT_TRUE(within5s([&] {
        if (MWTComponent* w = churner.shown.load()) {
            panel->lock();
            if (w == churner.shown.load())
                if (Component* control = static_cast<AWTPeer*>(w)->control)
                    control->requestFocus();
            panel->unlock();
            plat::injectKey(plat::KEY_END, true);
            plat::injectKey(plat::KEY_END, false);
            for (int k = 0; k < 3; k++) {
                plat::injectKey('X', true);
                plat::injectKey('X', false);
            }
            ++churner.keys;
            ++churner.keys;
            ++churner.keys;
        }
        pump();
        return churner.done.load() == churner.rounds;
    }));
    ASSERT_TRUE(worker.join(5000));
    pump();
    panel->lock();
    EXPECT_EQ(0, panel->nativeOwners.size());
    panel->unlock();
}

// An edit control deleted off the UI thread waits there for the panel's window; when the panel goes first the
// control still goes (before, it was left to nobody: LeakSanitizer reported it at the end).
TEST_F(AWTPeerThreadsTest, AnEditControlDeletedOffTheUIThreadGoesWhenThePanelGoesFirst)
{
    panel->lock();
    MWTComponent* w = box->createChildNoInit(String(u"ED"));
    ASSERT_NE(nullptr, w);
    box->addChild(w, -1);
    w->setVisible(true);
    panel->unlock();
    // The application's trigger posts a call-back to the UI thread every cycle: stopped, so that what waits
    // below is what the control left.
    Trigger* trigger = app->getTrigger();
    trigger->requestStop();
    ASSERT_TRUE(trigger->join(5000));
    pump();
    const int waiting = Toolkit::getDefaultToolkit()->waitingCount();
    std::thread([&] {
        panel->lock();
        box->deleteChild(w);
        panel->unlock();
    }).join();
    EXPECT_EQ(waiting + 1, Toolkit::getDefaultToolkit()->waitingCount()) << "the control waits for the UI thread";
    panel->lock();
    delete box;
    box = nullptr;
    panel->unlock();
    closeApp();
    panel = nullptr;
    EXPECT_EQ(waiting, Toolkit::getDefaultToolkit()->waitingCount());
}

} // namespace
