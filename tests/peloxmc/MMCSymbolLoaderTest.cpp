// test-labels: threads
// The symbol loader: widgets of a list stay hidden until every icon of the list has arrived, then the list is called
// back on the UI thread, where its items take their strips and the widgets show; the loader's own thread touches
// neither. A strip that never comes ends the wait after ten seconds on the clock, and the list shows without it.
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "mawt/Toolkit.h"
#include "mutil/Trigger.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/MMCLocation.h"
#include "peloxmc/MMCSymbolLoader.h"
#include "platform/os/Clock.h"
#include "support/MapletPanelFixture.h"

namespace {

std::atomic<int> calls{0};
std::atomic<MWORD> calledWith{0};
std::atomic<bool> calledOnUIThread{false};

void recordCall(MWORD argument)
{
    calledWith = argument;
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    calledOnUIThread = toolkit && toolkit->isUIThread();
    ++calls;
}

class MMCSymbolLoaderTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        calls = 0;
        calledWith = 0;
        calledOnUIThread = false;
        // Only strips 0 and 1 exist: symbols 50 and above name strips that never arrive.
        for (const char* strip : {"symNT0.gif", "symNT1.gif"})
            root.write(std::string("app/resUnified/") + strip, symbolStrip(strip));
        openPanel();
        panel->lock();
        panel->root = mapPanel;
        panel->unlock();
        for (MWTComponent* widget : {&first, &second})
            widget->setVisible(true);
    }
    void TearDown() override
    {
        loader.clear();
        if (panel && top) {
            panel->lock();
            panel->root = top;
            panel->unlock();
        }
        MapletPanelFixture::TearDown();
    }
    static std::string symbolStrip(const std::string& name)
    {
        std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/peloxmc/resUnified/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two items of the given symbols, each attached to its widget as a result row does it.
    void startWith(int firstSymbol, int secondSymbol)
    {
        firstItem.init(panel, firstSymbol);
        secondItem.init(panel, secondSymbol);
        loader.clear();
        loader.add(&firstItem);
        loader.add(&secondItem);
        firstItem.attachTo(&first);
        secondItem.attachTo(&second);
        loader.start(app->getTrigger(), recordCall, 42);
    }
    // Read under the trigger's client lock, which the loader's tick holds.
    bool registered()
    {
        Mutex& lock = app->getTrigger()->getClientLock();
        lock.lock();
        const bool on = loader.theTrigger != nullptr;
        lock.unlock();
        return on;
    }
    MWTComponent first, second;
    MMCLocation firstItem, secondItem;
    MMCSymbolLoader loader;
};

TEST(MMCSymbolLoader, EmptyListStartsNothing)
{
    Trigger trigger(50, String(u"symbols"));
    MMCSymbolLoader loader;
    loader.add(nullptr);
    loader.start(&trigger, recordCall, 1);
    EXPECT_EQ(loader.items.size(), 0);
    EXPECT_EQ(loader.theTrigger, nullptr);
    EXPECT_FALSE(trigger.isAlive());
    EXPECT_EQ(loader.getInterval(), 200);
}

TEST_F(MMCSymbolLoaderTest, AddedItemsAreWaitedForAndTheirWidgetsHidden)
{
    firstItem.attachTo(&first);
    EXPECT_TRUE(first.isVisible()) << "an item nobody waits for leaves its widget alone";
    startWith(55, 56);
    EXPECT_TRUE(firstItem.pending);
    EXPECT_TRUE(secondItem.pending);
    EXPECT_EQ(firstItem.widget, &first);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
}

TEST_F(MMCSymbolLoaderTest, CallsBackOnceEveryIconArrivedAndTheListShowsItsWidgets)
{
    startWith(3, 17);
    ASSERT_TRUE(within5s([&] {
        pump();
        return calls.load() == 1;
    }));
    EXPECT_EQ(calledWith.load(), 42);
    EXPECT_TRUE(calledOnUIThread.load());
    // The loader's thread left the items and their widgets alone: the list's part comes on its own thread.
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(firstItem.pending);
    loader.finish();
    EXPECT_FALSE(registered());
    for (MMCLocation* item : {&firstItem, &secondItem}) {
        EXPECT_FALSE(item->pending);
        EXPECT_NE(item->image, nullptr);
    }
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(0, loader.items.size()) << "the loader lets go of the list";
}

// One icon of the list that never comes keeps every widget of the list hidden; ten seconds on the clock after the
// start the loader gives up: the list is called back and shows its widgets, the late icon still missing.
TEST_F(MMCSymbolLoaderTest, GivesUpAfterTenSecondsWhenAnIconNeverComes)
{
    startWith(3, 55);
    plat::TestClock::advance(MMCSymbolLoader::LIMIT - 1);
    pump();
    EXPECT_TRUE(registered());
    EXPECT_TRUE(loader.isWaiting()) << "still waiting inside the limit";
    EXPECT_EQ(calls.load(), 0);
    plat::TestClock::advance(2);
    ASSERT_TRUE(within5s([&] {
        pump();
        return calls.load() == 1;
    }));
    EXPECT_EQ(calledWith.load(), 42);
    EXPECT_FALSE(loader.isWaiting());
    loader.finish();
    EXPECT_FALSE(registered());
    EXPECT_FALSE(firstItem.pending);
    EXPECT_FALSE(secondItem.pending);
    EXPECT_EQ(nullptr, secondItem.image) << "strip 55 never came";
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
}

// A new list while the old one is still waited for: the wait lets go of the old list, and only the new list's widgets
// are shown.
TEST_F(MMCSymbolLoaderTest, ClearStopsTheWaitForTheOldList)
{
    startWith(55, 56);
    loader.clear();
    EXPECT_FALSE(registered());
    EXPECT_EQ(loader.items.size(), 0);
    MWTComponent third;
    third.setVisible(true);
    MMCLocation item;
    item.init(panel, 12);
    loader.add(&item);
    item.attachTo(&third);
    loader.start(app->getTrigger(), recordCall, 7);
    ASSERT_TRUE(within5s([&] {
        pump();
        return calls.load() == 1;
    }));
    EXPECT_EQ(calledWith.load(), 7);
    loader.finish();
    EXPECT_TRUE(third.isVisible());
    EXPECT_FALSE(first.isVisible());
}

// Items that name no strip are not waited for: nothing would ever arrive for them (a negative symbol has no cell).
TEST_F(MMCSymbolLoaderTest, AnItemWithoutAStripIsNotWaitedFor)
{
    MMCLocation none, noName;
    none.init(panel, -1);
    none.symbol = -1;
    loader.add(&none);
    loader.add(&noName);
    EXPECT_EQ(0, loader.items.size());
    EXPECT_FALSE(none.pending);
    EXPECT_EQ(0, none.width) << "no cell of any strip";
    loader.start(app->getTrigger(), recordCall, 9);
    EXPECT_FALSE(registered());
}

}  // namespace
