// test-labels: threads
// Widgets changed from worker threads while the UI thread paints them: a label's text set without any lock of the
// caller's (the label takes the panel's lock itself), and rows added to a list under the panel's lock.
#include <gtest/gtest.h>

#include <atomic>

#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/SkinRP.h"
#include "support/WidgetGallery.h"
#include "support/Within.h"

namespace {

class WidgetThreadsTest : public WidgetGalleryTest {};

// Workers start changing the tree only once the UI thread has painted, so the two always overlap.
struct GatedWorker : Runnable {
    std::atomic<bool>* painted = nullptr;
    // A UI thread that never paints leaves the worker to go on after the bound.
    void waitForFirstPaint() const
    {
        within5s([this] { return painted->load(); });
    }
};

struct TextChanger : GatedWorker {
    Label* label;
    int rounds = 200;
    void run() override
    {
        waitForFirstPaint();
        for (int i = 0; i < rounds; ++i) {
            String text(u"Line ");
            text.append(i).append(u"\nand ").append(i % 7 == 0 ? u"a much longer second line" : u"two");
            label->setText(&text, nullptr);
        }
    }
};

struct RowAdder : GatedWorker {
    SkinRP* panel;
    List* list;
    int rounds = 150;
    void run() override
    {
        waitForFirstPaint();
        for (int i = 0; i < rounds; ++i) {
            panel->lock();
            String text(u"Added ");
            text.append(i);
            list->addItem(text, nullptr);
            list->updateLayout(true);
            panel->unlock();
        }
    }
};

TEST_F(WidgetThreadsTest, LabelTextAndListRowsChangeWhileTheUIThreadPaints)
{
    Label* label = dynamic_cast<Label*>(widget("TEXT"));
    List* list = dynamic_cast<List*>(widget("ROWS"));
    ASSERT_NE(nullptr, label);
    ASSERT_NE(nullptr, list);
    std::atomic<bool> painted{false};
    TextChanger texts;
    texts.label = label;
    texts.painted = &painted;
    RowAdder rows;
    rows.painted = &painted;
    rows.panel = panel;
    rows.list = list;
    Thread first(&texts, String(u"texts"));
    Thread second(&rows, String(u"rows"));
    first.start();
    second.start();
    int paints = 0;
    EXPECT_TRUE(within5s([&] {
        panel->repaint();
        pump();
        ++paints;
        painted = true;
        return !first.isAlive() && !second.isAlive();
    }));
    ASSERT_TRUE(first.join(10000));
    ASSERT_TRUE(second.join(10000));
    EXPECT_GT(paints, 0);
    panel->lock();
    ASSERT_EQ(2, label->lineCount());
    EXPECT_TRUE(label->lineAt(0).equals(u"Line 199"));
    EXPECT_EQ(150, list->getRowCount());
    EXPECT_TRUE(list->itemAt(149).equals(u"Added 149"));
    panel->unlock();
}

struct EventPoster : Runnable {
    TestLabel* target;
    int rounds = 200;
    int posted = 0;
    void run() override
    {
        for (int i = 0; i < rounds; ++i) {
            if (target->postEvent(7101, target, i, 0, false, nullptr, nullptr) > 0)
                ++posted;
            target->postUIEvent(7102, target, i, 0, false, nullptr, nullptr);
        }
    }
};

// A worker posts events to one widget for the panel's thread and the UI thread, while the UI thread makes and
// deletes other widgets, each with an event waiting for it: the waiting events are kept apart from one another
// and every event for the widget that stays arrives.
TEST_F(WidgetThreadsTest, WidgetsDeletedWhileEventsArePostedToOthers)
{
    fireTrigger();  // starts the panel's thread
    TestLabel* stays = new TestLabel;
    panel->lock();
    top->createdChildren.addElement(stays);
    String shared(u"#none");
    stays->initSkin(top, &shared);
    panel->unlock();
    EventPoster poster;
    poster.target = stays;
    Thread worker(&poster, String(u"poster"));
    worker.start();
    int made = 0;
    EXPECT_TRUE(within5s([&] {
        panel->lock();
        TestLabel* gone = new TestLabel;
        gone->initSkin(top, &shared);
        // Only UI-thread events: one already in the hands of the panel's thread is not waited for.
        gone->postUIEvent(7104, gone, 0, 0, false, nullptr, nullptr);
        delete gone;
        panel->unlock();
        pump();
        ++made;
        return !worker.isAlive();
    }));
    ASSERT_TRUE(worker.join(10000));
    EXPECT_EQ(poster.rounds, poster.posted);
    EXPECT_TRUE(within5s([&] { return (int)stays->seenOf(7101).size() >= poster.rounds; }));
    pump();
    EXPECT_EQ((size_t)poster.rounds, stays->seenOf(7101).size());
    EXPECT_EQ((size_t)poster.rounds, stays->seenOf(7102).size());
}

// Asks, from its own handler on the panel's thread, to wait until no event is handled for it any more.
struct SelfAwaitingWidget : MWTComponent {
    int handleSkinEvent(int, MWTComponent*, int, int, bool, Object*, Event*) override
    {
        answer = skinRP->awaitHandled(this, 5000) ? 1 : 0;
        return 1;
    }
    std::atomic<int> answer{-1};
};

// A handler on the panel's thread that waits for the events being handled for its own widget (as the widget's end
// does when the handler deletes it) does not wait for itself.
TEST_F(WidgetThreadsTest, AHandlerOnThePanelsThreadDoesNotWaitForItself)
{
    fireTrigger();  // starts the panel's thread
    SelfAwaitingWidget widget;
    widget.skinRP = panel;
    ASSERT_GT(widget.postEvent(7105, &widget, 0, 0, false, nullptr, nullptr), 0);
    ASSERT_TRUE(within5s([&] { return widget.answer.load() >= 0; }));
    EXPECT_EQ(1, widget.answer.load());
    // Another thread waits until the handler is over.
    EXPECT_TRUE(panel->awaitHandled(&widget, 5000));
}

} // namespace
