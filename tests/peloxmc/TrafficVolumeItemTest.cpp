// test-labels: threads
// The data counter: the figure for a byte total, counting a real session's bytes across a new session, its display
// time after each change, and its place at the bottom right of the canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "maplet/SessionHolder.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mawt/Toolkit.h"
#include "mutil/Request.h"
#include "pelox/StatusPainter.h"
#include "peloxmc/TrafficCounter.h"
#include "peloxmc/TrafficVolumeItem.h"
#include "platform/display/Display.h"
#include "platform/os/Clock.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MSession.h"
#include "protocol/Session.h"
#include "protocol/VLKNamedRecord.h"
#include "support/SessionNetTest.h"
#include "support/Text16.h"
#include "support/VorlinkPeer.h"
#include "support/Within.h"

using vorlinkpeer::Frame;
using vorlinkpeer::Out;
using vorlinkpeer::Peer;
using vorlinkpeer::Transport;

namespace {

constexpr int64_t START = 1000000;
const int BLACK = 0x000000;
const int WHITE = 0xFFFFFF;

// A painter whose repaint requests are only counted.
class CountingPainter : public StatusPainter {
public:
    void repaintCanvas() override { repaints++; }
    int repaints = 0;
};

// Answers connects and generic calls named "echo".
void service(Peer& p, const Frame& f)
{
    if (f.id == 20015)
        p.answer(Out().i16(20101).i32(f.requestId).i32(1).str(u"").str(u"service 1.0").descriptor({{4, u"v"}}).i32(7)
                     .bytes());
    if (f.id == 10042 && f.text == "echo")
        p.answer(Out().i16(10043).str(u"echo").i32(f.requestId).i32(0).i16(0).descriptor({{4, u"n"}}).i32(1).bytes());
}

class TrafficVolumeSessionTest : public SessionNetTest {
protected:
    void startPackages() override
    {
        SessionNetTest::startPackages();
        plat::TestClock::set(START, START);
    }
    void stopPackages() override
    {
        plat::TestClock::clear();
        SessionNetTest::stopPackages();
    }
    void SetUp() override
    {
        SessionNetTest::SetUp();
        painter.sessionHolder = &holder;
        item.reset(new TrafficVolumeItem(&painter, 2000));
    }
    void TearDown() override
    {
        item.reset();
        holder.close();
        SessionNetTest::TearDown();
    }

    void open(Peer& peer) { open(holder, peer); }
    void open(SessionHolder& h, Peer& peer)
    {
        Request* connect = nullptr;
        h.open(String("127.0.0.1"), peer.port(), String("hello"), String("pw"), false, nullptr, nullptr,
                    connect);
        ASSERT_TRUE(connect->waitProcessed(5000));
        ASSERT_EQ(0, connect->status);
        connect->release();
        ASSERT_TRUE(within5s([&] { return h.getSession()->getPendingCount() == 0; }));
    }
    // One answered call, so that both counters move.
    void echo() { echo(holder); }
    void echo(SessionHolder& h)
    {
        Request* r = new Request;
        h.getClient()->sendGenericRequest(new VLKNamedRecord(String("echo"), new MGenericDescriptor(), true), r);
        EXPECT_TRUE(r->waitProcessed(5000));
        // The record is the caller's once the call has left the session; a pending one would be completed again
        // by the session's stop when the peer goes.
        h.getSession()->cancelRequest(r);
        delete r->result;
        r->result = nullptr;
        r->release();
    }
    // About size bytes that the client reads and drops: an answer to a call it does not know.
    void flood(SessionHolder& h, Peer& peer, int size)
    {
        std::u16string noise;
        uint32_t seed = 12345;
        for (int i = 0; i < size; i++) {
            seed = seed * 1103515245u + 12345u;
            noise.push_back(static_cast<char16_t>(u'a' + (seed >> 16) % 26));
        }
        const int64_t before = h.getSession()->getCounters().getReceived();
        peer.answer(Out().i16(20100).i32(999999).i16(0).str(noise).bytes());
        ASSERT_TRUE(within5s([&] { return h.getSession()->getCounters().getReceived() >= before + size / 2; }));
    }
    int64_t total()
    {
        const TransportCounters& c = holder.getSession()->getCounters();
        return c.getReceived() + c.getSent();
    }
    // The text the item shows for a figure.
    static std::u16string kb(int figure)
    {
        const std::string digits = std::to_string(figure) + " kb";
        return std::u16string(digits.begin(), digits.end());
    }
    std::u16string shown() { return chars16(item->getText()); }

    CountingPainter painter;
    SessionHolder holder;
    std::unique_ptr<TrafficVolumeItem> item;
};

TEST_F(TrafficVolumeSessionTest, NothingIsShownBeforeASessionCounted)
{
    EXPECT_EQ(1, painter.itemCount());
    item->setActivated(true);
    item->update();
    EXPECT_EQ(u"", shown());
    EXPECT_FALSE(item->isVisible(START)) << "an empty text is never shown";
}

TEST_F(TrafficVolumeSessionTest, CountsTheSessionAndCarriesItIntoTheNextOne)
{
    Peer peer(Transport::Compressed, service);
    open(peer);
    flood(holder, peer, 12000);
    item->setActivated(true);
    item->update();
    const int64_t firstReceived = holder.getSession()->getCounters().getReceived();
    const int64_t firstSent = holder.getSession()->getCounters().getSent();
    const int64_t first = firstReceived + firstSent;
    EXPECT_EQ(kb(TrafficCounter::figureFor(first)), shown());

    // The next session counts from 0 again and, with more traffic than the first one, passes both of its counters
    // before the next tick: the first one's bytes are still carried. (Opened before the first one closes, so that
    // the two are distinct objects.)
    SessionHolder next;
    Peer second(Transport::Compressed, service);
    open(next, second);
    painter.sessionHolder = &next;
    holder.close();
    echo(next);
    flood(next, second, 12000);
    const TransportCounters& counters = next.getSession()->getCounters();
    ASSERT_GT(counters.getReceived(), firstReceived);
    ASSERT_GT(counters.getSent(), firstSent);
    item->update();
    const int64_t both = first + counters.getReceived() + counters.getSent();
    EXPECT_LT(TrafficCounter::figureFor(counters.getReceived() + counters.getSent()),
              TrafficCounter::figureFor(both)) << "the second session alone shows less";
    EXPECT_EQ(kb(TrafficCounter::figureFor(both)), shown());
    painter.sessionHolder = &holder;
    next.close();
}

TEST_F(TrafficVolumeSessionTest, EachChangeShowsItForItsDisplayTimeAgain)
{
    Peer peer(Transport::Compressed, service);
    open(peer);
    item->setActivated(true);
    item->update();
    const int repaints = painter.repaints;
    ASSERT_TRUE(item->isVisible(START));
    plat::TestClock::advance(2000);
    EXPECT_FALSE(item->isVisible(plat::tickMillis())) << "shown 2 s from its first paint";
    // Equal counters change nothing: it stays hidden and asks for no paint.
    item->update();
    EXPECT_FALSE(item->isVisible(plat::tickMillis()));
    EXPECT_EQ(repaints, painter.repaints);
    const int64_t before = total();
    echo();
    ASSERT_TRUE(within5s([&] { return total() > before; }));
    item->update();
    EXPECT_TRUE(item->isVisible(plat::tickMillis()));
    EXPECT_GT(painter.repaints, repaints);
}

TEST_F(TrafficVolumeSessionTest, SwitchedOffItCountsButStaysHidden)
{
    Peer peer(Transport::Compressed, service);
    open(peer);
    item->setActivated(false);
    item->update();
    EXPECT_NE(u"", shown());
    EXPECT_FALSE(item->isVisible(START));
    item->setActivated(true);
    EXPECT_TRUE(item->isVisible(START));
}

class TrafficVolumePaintTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        plat::Display::reset(plat::DisplayConfig{480, 640, 16, 192});
        LoggedRuntimeTest::SetUp();
    }
    void startPackages() override { Toolkit::init(0); }
    void stopPackages() override { Toolkit::deinit(); }
};

// The box's right edge is 5 x scale pixels from the canvas's right, its bottom 42 x scale above the bottom.
TEST_F(TrafficVolumePaintTest, BoxSitsAtTheBottomRightByScale)
{
    struct Row {
        const char* name;
        int scale;
    };
    const Row rows[] = {{"scale 1", 1}, {"scale 2", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Image> image(Image::createImage(300, 200, 24));
        ASSERT_TRUE(image);
        std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
        g->setColor(Color(255, 255, 255, 255));
        g->fillRect(0, 0, 300, 200);
        TrafficVolumeItem item(nullptr, 0);
        item.configure(nullptr, Color(255, 255, 0, 255), row.scale);
        int16_t commonWidth = 0;
        item.paint(nullptr, g.get(), 10, 20, commonWidth);
        const int h = item.getHeight();
        ASSERT_GT(h, 0);
        ASSERT_GE(commonWidth, 10);
        const int right = 300 - 5 * row.scale, bottom = 200 - 42 * row.scale;
        const int left = right - commonWidth, top = bottom - h;
        EXPECT_EQ(BLACK, image->getPixel(left, top) & 0xFFFFFF) << "outline corner";
        EXPECT_EQ(BLACK, image->getPixel(left + 1, top + 1) & 0xFFFFFF) << "black inside";
        EXPECT_EQ(WHITE, image->getPixel(left - 1, top) & 0xFFFFFF) << "left of the box";
        EXPECT_EQ(WHITE, image->getPixel(right + 2, top + 1) & 0xFFFFFF) << "right of the box";
        EXPECT_EQ(WHITE, image->getPixel(left + 1, bottom + 2) & 0xFFFFFF) << "below the box";
        EXPECT_EQ(WHITE, image->getPixel(10, 20) & 0xFFFFFF) << "nothing at the column's place";
    }
}

TEST_F(TrafficVolumePaintTest, BoxAndSharedWidthTakeTheLargerOfTheTwo)
{
    std::unique_ptr<Image> image(Image::createImage(300, 200, 24));
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    TrafficVolumeItem item(nullptr, 0);
    int16_t narrow = 0;
    item.paint(nullptr, g.get(), 0, 0, narrow);
    int16_t wide = static_cast<int16_t>(narrow + 40);
    item.paint(nullptr, g.get(), 0, 0, wide);
    EXPECT_EQ(narrow + 40, wide);
    int16_t smaller = 1;
    item.paint(nullptr, g.get(), 0, 0, smaller);
    EXPECT_EQ(narrow + 40, smaller) << "the box never shrinks and hands its width back";
}

} // namespace
