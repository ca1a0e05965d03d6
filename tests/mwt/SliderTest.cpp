// Sliders on straight and bent tracks driven by the stylus through the root skin panel and by set-value events:
// the picked index and the highest index reported to the listener, the thumb and mark following, presses that
// began outside not reported, and tracks or maxima that leave nothing to divide by.
#include <gtest/gtest.h>

#include "mwt/Button.h"
#include "mwt/MwtClassIds.h"
#include "mwt/Slider.h"
#include "platform/os/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "WidgetSkinTest.h"

namespace {

class SliderTest : public WidgetSkinTest {
protected:
    void SetUp() override
    {
        WidgetSkinTest::SetUp();
        openBox("C_SL=mwt,Slider,#none,0,0,1\nR_SL=20,60,120,40\nSL_ARGS=THUMB,MARK,Y,Y,10,20,110,20\n"
                "R_THUMB_S0=32,0,16,16\nR_MARK_S0=0,0,8,8\n"
                "C_BENT=mwt,Slider,#none,0,0,1\nR_BENT=20,120,100,100\nBENT_ARGS=KNOB,none,N,0,0,50,50,90,0,50,50\n"
                "R_KNOB_S0=32,0,16,16\n"
                "C_LINE=mwt,Slider,#none,0,0,1\nR_LINE=150,60,20,120\nLINE_ARGS=KNOB,none,N,0,0,0,99\n"
                "C_DOT=mwt,Slider,#none,0,0,1\nR_DOT=150,200,20,20\nDOT_ARGS=KNOB,none,N,5,5,5,5\n"
                "C_EMPTY=mwt,Slider,#none,0,0,1\nR_EMPTY=180,200,20,20\nEMPTY_ARGS=KNOB,none,N\n"
                "C_NOARGS=mwt,Slider,#none,0,0,1\nR_NOARGS=180,230,20,20\n"
                "C_WIDE=mwt,Slider,#none,0,0,1\nR_WIDE=0,0,20,20\nWIDE_ARGS=KNOB,none,N,-2147483648,0,2147483647,0\n"
                "C_LONG=mwt,Slider,#none,0,0,1\nR_LONG=0,0,20,20\nLONG_ARGS=KNOB,none,N,0,0,0,16385\n"
                "C_MOST=mwt,Slider,#none,0,0,1\nR_MOST=0,0,20,20\nMOST_ARGS=KNOB,none,N,0,0,0,16384\n"
                "C_CORNERS=mwt,Slider,#none,0,0,1\nR_CORNERS=0,0,20,20\n"
                "CORNERS_ARGS=KNOB,none,N,-2147483648,-2147483648,2147483647,-2147483648,-2147483648,2147483647\n");
    }
    // The reports of one id from a slider: (x, y, flag).
    std::vector<std::vector<int>> reports(int id, MWTComponent* from)
    {
        std::vector<std::vector<int>> out;
        for (const WidgetBox::Report& r : box->reportsOf(id))
            if (r.source == from)
                out.push_back({r.x, r.y, r.flag});
        return out;
    }
    // Runs the panel's trigger work after the clock moved on.
    void tick(int ms)
    {
        plat::TestClock::advance(ms);
        fireTrigger();
        pump();
    }
    static std::vector<int> boundsOf(MWTComponent* w)
    {
        return {w->bounds.x, w->bounds.y, w->bounds.width, w->bounds.height};
    }
};

TEST_F(SliderTest, AStraightTrackHasOnePointPerPixelOfItsLength)
{
    Slider* line = make<Slider>(u"LINE");
    ASSERT_NE(nullptr, line);
    EXPECT_TRUE(line->instanceof(OID_SLIDER));
    ASSERT_EQ(99, line->track.npoints);
    EXPECT_EQ(0, line->track.ypoints[0]);
    EXPECT_EQ(1, line->track.ypoints[1]);
    EXPECT_EQ(97, line->track.ypoints[97]);
    EXPECT_EQ(99, line->track.ypoints[98]);
    EXPECT_EQ(0, line->track.xpoints[50]);
}

TEST_F(SliderTest, SetValuePlacesTheThumbCentredOnItsPointAndClamps)
{
    Slider* line = make<Slider>(u"LINE");
    struct Row {
        const char* what;
        int value, maximum;
        int y;
    };
    const Row rows[] = {
        {"0 on the first point", 0, 1000, 0 - 8},
        {"the maximum on the last point", 1000, 1000, 99 - 8},
        {"half way: index 49", 500, 1000, 49 - 8},
        {"above the maximum: the last", 5000, 1000, 99 - 8},
        {"below 0: the first", -20, 1000, 0 - 8},
        {"far beyond the maximum: the last", 2147483647, 1, 99 - 8},
        {"far below 0: the first", -2147483647 - 1, 1, 0 - 8},
        {"far beyond a negative maximum: the first", 2147483647, -1, 0 - 8},
    };
    for (const Row& row : rows) {
        line->handleSkinEvent(Slider::SET_VALUE, line, row.value, row.maximum, true, nullptr, nullptr);
        EXPECT_EQ((std::vector<int>{0 - 8, row.y, 16, 16}), boundsOf(line->thumb)) << row.what;
        EXPECT_TRUE(line->thumb->isVisible());
    }
    EXPECT_TRUE(box->reportsOf(Slider::VALUE_CHANGED).empty());
}

TEST_F(SliderTest, TheStylusPicksTheNearestPointAndTheThumbAndMarkFollow)
{
    Slider* sl = make<Slider>(u"SL");
    ASSERT_EQ(100, sl->track.npoints);
    EXPECT_EQ(3, sl->mark->getLayer());
    // Slider at (20, 60); the track runs from x 10 to 110 at y 20. At x 60 the nearest point is index 50 (x 60).
    send(501, 20 + 60, 60 + 25);
    EXPECT_EQ((std::vector<std::vector<int>>{{50, 99, 0}}), reports(501, sl));
    EXPECT_EQ((std::vector<std::vector<int>>{{50, 99, 0}}), reports(Slider::VALUE_CHANGED, sl));
    EXPECT_EQ(2, sl->captureState);
    EXPECT_EQ((std::vector<int>{60 - 8, 20 - 8, 16, 16}), boundsOf(sl->thumb));
    EXPECT_TRUE(sl->mark->isVisible());
    EXPECT_EQ((std::vector<int>{60 - 4, 20 - 4, 8, 8}), boundsOf(sl->mark));
    // A drag past the end picks the last point and says it was a drag.
    box->reports.clear();
    send(506, 20 + 118, 60 + 20);
    EXPECT_EQ((std::vector<std::vector<int>>{{99, 99, 1}}), reports(506, sl));
    EXPECT_EQ((std::vector<std::vector<int>>{{99, 99, 1}}), reports(Slider::VALUE_CHANGED, sl));
    EXPECT_TRUE(sl->thumb->flags & MWTComponent::SELECTED);
    EXPECT_EQ(110 - 8, sl->thumb->bounds.x);
    // The release ends the capture and reports the last point.
    box->reports.clear();
    send(502, 20 + 118, 60 + 20);
    EXPECT_EQ(0, sl->captureState);
    ASSERT_FALSE(reports(502, sl).empty());
    EXPECT_EQ((std::vector<int>{99, 99, 0}), reports(502, sl).back());
    EXPECT_FALSE(sl->thumb->flags & MWTComponent::SELECTED);
    // Hiding the slider hides the mark.
    panel->lock();
    sl->setVisible(false);
    panel->unlock();
    EXPECT_FALSE(sl->mark->isVisible());
}

// Hidden, disabled or taken out of the tree while pressed, the slider hears no release: the dispatch hands such a
// widget no pointer events.
TEST_F(SliderTest, ASliderHiddenDisabledOrTakenOutWhilePressedLetsThePointerGoOnceBack)
{
    Slider* sl = make<Slider>(u"SL");
    Slider* bent = make<Slider>(u"BENT");
    enum Reach { HIDDEN, DISABLED, TAKEN_OUT };
    const struct {
        const char* what;
        Reach how;
    } rows[] = {{"hidden", HIDDEN}, {"disabled", DISABLED}, {"taken out of the tree", TAKEN_OUT}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto outOfReach = [&](bool out) {
            panel->lock();
            if (row.how == HIDDEN)
                sl->setVisible(!out);
            else if (row.how == DISABLED)
                sl->setDisabled(out);
            else if (out)
                box->removeChild(sl);
            else
                box->addChild(sl, -1);
            panel->unlock();
        };
        // SL at (20, 60), its track from x 10 to 110 at y 20; BENT at (20, 120), its point 1 at (50, 50). The
        // stylus presses the track and drags along it, which shows the thumb pressed.
        stylus(plat::InputEvent::STYLUS_DOWN, 20 + 60, 60 + 20);
        stylus(plat::InputEvent::STYLUS_MOVE, 20 + 70, 60 + 20);
        ASSERT_EQ(2, sl->captureState);
        ASSERT_TRUE(sl->thumb->flags & MWTComponent::SELECTED);
        outOfReach(true);
        stylus(plat::InputEvent::STYLUS_UP, 20 + 60, 60 + 20);
        tick(50);
        outOfReach(false);
        tick(50);
        EXPECT_EQ(0, sl->captureState);
        EXPECT_FALSE(sl->thumb->flags & MWTComponent::SELECTED);
        const std::vector<int> thumbBefore = boundsOf(sl->thumb);
        // The pointer passes over the slider, then presses the other slider: the press is the other slider's.
        box->reports.clear();
        stylus(plat::InputEvent::STYLUS_MOVE, 20 + 30, 60 + 20);
        stylus(plat::InputEvent::STYLUS_DOWN, 20 + 52, 120 + 52);
        stylus(plat::InputEvent::STYLUS_UP, 20 + 52, 120 + 52);
        EXPECT_EQ((std::vector<std::vector<int>>{{1, 3, 0}}), reports(501, bent));
        EXPECT_TRUE(reports(501, sl).empty());
        EXPECT_EQ(thumbBefore, boundsOf(sl->thumb));
    }
}

TEST_F(SliderTest, ADragOnTheThumbIsReportedForTheThumbsReportAndItsEvent)
{
    // A thumb that stays where it is put (no "Y"): both deliveries pick the same point.
    Slider* sl = make<Slider>(u"LINE");
    sl->handleSkinEvent(Slider::SET_VALUE, sl, 20, 98, true, nullptr, nullptr);
    int x, y;
    placeOf(sl->thumb, x, y);
    send(501, x + 8, y + 8);
    EXPECT_TRUE(sl->thumb->flags & MWTComponent::SELECTED);
    box->reports.clear();
    send(506, x + 8, y + 8 + 10);
    std::vector<std::vector<int>> changes = reports(Slider::VALUE_CHANGED, sl);
    ASSERT_EQ(2u, changes.size());
    for (const std::vector<int>& c : changes)
        EXPECT_EQ(changes[0], c);
    EXPECT_EQ(1, changes[0][2]);
    send(502, x + 8, y + 8 + 10);
    EXPECT_EQ(0, sl->captureState);
}

TEST_F(SliderTest, OnABentTrackTheFirstOfEqualPointsWins)
{
    Slider* bent = make<Slider>(u"BENT");
    // The track goes 0,0 -> 50,50 -> 90,0 -> 50,50: points 1 and 3 coincide.
    ASSERT_EQ(4, bent->track.npoints);
    send(501, 20 + 52, 120 + 52);
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 3, 0}}), reports(Slider::VALUE_CHANGED, bent));
    box->reports.clear();
    send(506, 20 + 85, 120 + 3);
    EXPECT_EQ((std::vector<std::vector<int>>{{2, 3, 1}}), reports(Slider::VALUE_CHANGED, bent));
    send(502, 20 + 85, 120 + 3);
    // Without "Y" the thumb stays where it was put.
    EXPECT_FALSE(bent->thumb->isVisible());
}

TEST_F(SliderTest, APressThatBeganOutsideIsNotReportedNorWhatFollows)
{
    Slider* bent = make<Slider>(u"BENT");
    // A press reaching the slider through its thumb at a point outside the slider's bounds.
    bent->handleSkinEvent(501, bent->thumb, 150, 150, true, nullptr, nullptr);
    bent->handleSkinEvent(506, bent->thumb, 10, 10, true, nullptr, nullptr);
    bent->handleSkinEvent(502, bent->thumb, 10, 10, true, nullptr, nullptr);
    EXPECT_TRUE(reports(Slider::VALUE_CHANGED, bent).empty());
    // A slider answers no tooltip.
    EXPECT_EQ(1, bent->handleSkinEvent(555, bent, 5, 5, false, nullptr, nullptr));
}

TEST_F(SliderTest, DegenerateTracksAndAZeroMaximumAreSafe)
{
    // Two equal points stay two points; a zero maximum puts the thumb on the first.
    Slider* dot = make<Slider>(u"DOT");
    EXPECT_EQ(2, dot->track.npoints);
    dot->handleSkinEvent(Slider::SET_VALUE, dot, 7, 0, false, nullptr, nullptr);
    EXPECT_EQ((std::vector<int>{5 - 8, 5 - 8, 16, 16}), boundsOf(dot->thumb));
    send(501, 150 + 5, 200 + 5);
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 0}}), reports(Slider::VALUE_CHANGED, dot));
    send(502, 150 + 5, 200 + 5);
    // No points: nothing placed, nothing reported.
    Slider* empty = make<Slider>(u"EMPTY");
    EXPECT_EQ(0, empty->track.npoints);
    empty->handleSkinEvent(Slider::SET_VALUE, empty, 1, 1, true, nullptr, nullptr);
    EXPECT_FALSE(empty->thumb->isVisible());
    send(501, 180 + 5, 200 + 5);
    send(502, 180 + 5, 200 + 5);
    EXPECT_TRUE(reports(Slider::VALUE_CHANGED, empty).empty());
}

// A straight track from the skin is expanded only as far as the largest bitmap's diagonal: longer ones, up to
// the whole int range, keep their two points instead of sizing the track by their length.
TEST_F(SliderTest, AStraightTrackLongerThanAnyScreenKeepsItsTwoPoints)
{
    struct Row {
        const char16_t* name;
        const char* what;
        int points;
    };
    const Row rows[] = {
        {u"WIDE", "the whole int range", 2},
        {u"LONG", "one pixel too long", 2},
        {u"MOST", "the longest expanded", 16384},
    };
    for (const Row& row : rows) {
        Slider* s = make<Slider>(row.name);
        ASSERT_NE(nullptr, s) << row.what;
        EXPECT_EQ(row.points, s->track.npoints) << row.what;
    }
    EXPECT_NE(std::string::npos, logText().find("Slider::initSkin() LONG_ARGS track too long: 16385"));
}

// Track points anywhere in the int range: the nearest point is found and the thumb placed on any of them, the
// distances and positions never leaving the range they are worked in.
TEST_F(SliderTest, TrackPointsAtTheIntLimitsArePickedAndTakeTheThumb)
{
    struct Row {
        const char16_t* name;
        const char* what;
        int x, y;
        int nearest;
    };
    const Row rows[] = {
        {u"WIDE", "just right of the middle: the right end", 5, 5, 1},
        // Corners (-2^31, -2^31), (2^31 - 1, -2^31) and (-2^31, 2^31 - 1), all beyond 2^31 away.
        {u"CORNERS", "on the diagonal: the first of the two nearer corners", 1, 1, 1},
        {u"CORNERS", "below the diagonal: the lower corner", 0, 5, 2},
    };
    for (const Row& row : rows) {
        Slider* s = make<Slider>(row.name);
        ASSERT_NE(nullptr, s) << row.what;
        box->reports.clear();
        s->handleSkinEvent(501, s, row.x, row.y, true, nullptr, nullptr);
        s->handleSkinEvent(502, s, row.x, row.y, true, nullptr, nullptr);
        const std::vector<std::vector<int>> changes = reports(Slider::VALUE_CHANGED, s);
        ASSERT_FALSE(changes.empty()) << row.what;
        EXPECT_EQ(row.nearest, changes[0][0]) << row.what;
        for (int i = 0; i < s->track.npoints; ++i) {
            s->handleSkinEvent(Slider::SET_VALUE, s, i, s->track.npoints - 1, false, nullptr, nullptr);
            EXPECT_TRUE(s->thumb->isVisible()) << row.what << ", point " << i;
        }
    }
}

TEST_F(SliderTest, MissingArgumentsAreLoggedAndLeaveNoThumb)
{
    Slider* bare = make<Slider>(u"NOARGS");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(nullptr, bare->thumb);
    EXPECT_NE(std::string::npos, logText().find("Slider::initSkin() NOARGS_ARGS not found"));
    send(501, 185, 235);
    send(502, 185, 235);
    EXPECT_TRUE(reports(Slider::VALUE_CHANGED, bare).empty());
}

} // namespace
