// test-labels: threads
// The map's info bubble in the client's main panel over the scripted service's map: a tap on a place shows the
// texts of the objects there as lines (cut, freed of duplicates, wrapped), phone numbers become links that a tap
// asks about and dials, the skin's own lines report to their handler, the bubble sits above or below its point and
// is drawn in the skin's colours, and the panel answers its position.
#include "peloxmc/MultilineMapMarker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapengine/MapTransform.h"
#include "maplet/MapLayer.h"
#include "maplet/ObjectInfoProvider.h"
#include "../mapengine/MapTestData.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPMap.h"
#include "maplet/MapletMapPainter.h"
#include "mbase/System.h"
#include "pelox/NamedPosition.h"
#include "pelox/RoutePlan.h"
#include "peloxmc/KeyTestPanel.h"
#include "peloxmc/MMCTestPanel.h"
#include "peloxmc/MarkerLine.h"
#include "peloxmc/MarkerTextActionHandler.h"
#include "peloxmc/PenTestPanel.h"
#include "peloxmc/WebLinkAction.h"
#include "platform/os/Clock.h"
#include "platform/os/Process.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "support/Within.h"

using mmcpaneltest::TestPanel;

namespace {

constexpr uint32_t YELLOW = 0xFFFF00, BLUE = 0x0000FF, CYAN = 0x00FFFF, RED = 0xFF0000, BLACK = 0x000000;
// The canvas lies 4 pixels inside the panel.
constexpr int INSET = 4;

// The bubble in the skin's colours; a stylus tap shows it.
const char* const SKIN = "C_MAPMARKER=com.tarnwell.mwtmaplet,MultilineMapMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n"
                         "F_MARKER=DejaVu Sans,0,12\nR_COL_BG=0,255,255,0\nR_COL_OL=0,0,0,255\n"
                         "R_COL_FONT=0,0,0,0\nR_COL_FONT_URL=0,255,0,255\nR_COL_FONT_URL_HIGH=0,255,0,0\n"
                         "R_COL_BG_HIGH=0,0,255,255\nLEFTBUTTON_SHOWS_INFO=1\nPRELOAD=MAPMARKER\n";

// An object drawn nowhere that is hit within 3 pixels of its map point.
class PointPainter : public MapObjectPainter {
public:
    void paint(VLKObject*, int, MapTransform*, Graphics*) override {}
    bool hitTest(VLKObject* object, int, MapTransform* view, int x, int y, int) override
    {
        MapLayer* layer = static_cast<MapLayer*>(object);
        int sx = 0, sy = 0;
        view->mapToScreen(layer->xs[0], layer->ys[0], 0, sx, sy);
        return std::abs(sx - x) <= 3 && std::abs(sy - y) <= 3;
    }
};

// Gives its text in every mode.
class FixedInfo final : public ObjectInfoProvider {
public:
    explicit FixedInfo(const std::u16string& text) : text(text) {}
    void getObjectInfo(int, VLKObject*, String& out) override { out = String(text.c_str()); }
    std::u16string text;
};

// Picks the point objects of its map within the tolerance of the screen point; draws nothing.
class PointPicker : public MapEventListener {
public:
    void getVisibleLayers(MapTransform*, unsigned char* flags) override { flags[0] = 1; }
    bool pickObjects(VLKObjectCursor* cursor, MapTransform* view, int, int x, int y, int tolerance,
                     VLKObject*& result) override
    {
        result = nullptr;
        while (VLKObject* object = cursor->next()) {
            int sx = 0, sy = 0;
            view->mapToScreen(object->x, object->y, 0, sx, sy);
            if (std::abs(sx - x) <= tolerance + 2 && std::abs(sy - y) <= tolerance + 2) {
                result = object;
                return false;
            }
        }
        return false;
    }
};

// Records the skin's own actions.
class RecordingHandler : public UserDefinedAction::Handler {
public:
    struct Call {
        std::u16string name;
        std::u16string text;
        int x;
        int y;
    };
    void userAction(const String& name, const String& text, int x, int y) override
    {
        calls.push_back({name.c_str(), text.c_str(), x, y});
    }
    std::vector<Call> calls;
};

std::vector<std::u16string> texts(const MultilineMapMarker* marker)
{
    std::vector<std::u16string> out;
    for (int i = 0; i < marker->getLines().size(); ++i)
        out.push_back(static_cast<MarkerLine*>(marker->getLines().elementAt(i))->text.c_str());
    return out;
}

// The panel the bubble is on: the test panel of the map panel base, or the pen or keypad panel.
enum PanelKind { BASE, PEN, KEYPAD };

class MultilineMapMarkerTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
    }
    void TearDown() override
    {
        pump();
        for (auto& layer : layers)
            if (mapPanel)
                canvas()->removeObjects(layer.get(), true, nullptr);
        if (mapPanel)
            mapPanel->sessionHolder->close();
        closePanel();
        MapletPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    MapletPanel* makePanel() override
    {
        if (kind == PEN)
            return new pentest::TestPenPanel;
        if (kind == KEYPAD)
            return new keytest::TestKeyPanel;
        return new TestPanel;
    }
    TestPanel* panel_() { return static_cast<TestPanel*>(mapPanel); }
    // The panel with the bubble and the extra skin lines, over the service's map drawn blank (or by its painter).
    void openWith(const std::string& lines = "", bool painted = false)
    {
        extendSkin(SKIN + lines);
        openPanel();
        if (painted)
            showServedMap(MapletPanel::MODE_LIVE);
        else
            showBlankMap();
        marker = dynamic_cast<MultilineMapMarker*>(mapPanel->findChild(String(u"MAPMARKER")));
    }
    // A point with text at the canvas pixel (x, y).
    void addPoint(int x, int y, const std::u16string& text)
    {
        const Point p = mapPoint(x, y);
        std::unique_ptr<MapLayer> layer(new MapLayer);
        layer->setPoints(&p.x, &p.y, 1);
        layer->painter = &pointPainter;
        infos.emplace_back(new FixedInfo(text));
        layer->infoProvider = infos.back().get();
        const int level = 0;
        canvas()->addObject(layer.get(), &level, 1);
        layers.push_back(std::move(layer));
    }
    Point mapPoint(int x, int y)
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        Point p(0, 0);
        view->screenToMap(x, y, p.x, p.y);
        return p;
    }
    // A skin event for the marker, delivered as the panel delivers its events: under the panel's lock, which the
    // application's trigger thread takes too.
    int markerEvent(int id, Object* arg)
    {
        panel->lock();
        const int handled = marker->handleSkinEvent(id, marker, 0, 0, false, arg, nullptr);
        panel->unlock();
        return handled;
    }
    // A stylus tap at the canvas pixel (x, y).
    void tap(int x, int y)
    {
        stylus(plat::InputEvent::STYLUS_DOWN, INSET + x, INSET + y);
        stylus(plat::InputEvent::STYLUS_UP, INSET + x, INSET + y);
        show();
    }
    // The colour at the canvas pixel (x, y).
    uint32_t canvasColour(int x, int y) { return colourAt(INSET + x, INSET + y); }
    // Pixels close to colour (glyph edges are blended) in the canvas rows top to bottom between left and right.
    int count(uint32_t colour, int left, int right, int top, int bottom)
    {
        auto close = [colour](uint32_t c) {
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(colour >> shift & 0xFF)) > 0x50)
                    return false;
            return true;
        };
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += close(canvasColour(x, y));
        return n;
    }
    MarkerLine* line(int i) { return static_cast<MarkerLine*>(marker->getLines().elementAt(i)); }

    PanelKind kind = BASE;
    MultilineMapMarker* marker = nullptr;
    PointPainter pointPainter;
    std::vector<std::unique_ptr<FixedInfo>> infos;
    std::vector<std::unique_ptr<MapLayer>> layers;
};

struct ContentRow {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
    // The lines that got the phone action.
    std::vector<int> links;
};

class MultilineMapMarkerContent : public MultilineMapMarkerTest, public ::testing::WithParamInterface<ContentRow> {};

// The object's text becomes the lines; the panel's phone prototype gives the lines with a number their action, and
// the first of them is selected.
TEST_P(MultilineMapMarkerContent, TheTappedObjectsTextBecomesTheLines)
{
    const ContentRow& row = GetParam();
    openWith();
    ASSERT_NE(nullptr, marker);
    addPoint(100, 150, row.text);
    tap(100, 150);
    EXPECT_EQ(row.lines, texts(marker));
    std::vector<int> links;
    for (int i = 0; i < marker->getLines().size(); ++i)
        if (line(i)->action) {
            EXPECT_NE(nullptr, dynamic_cast<MarkerTextActionHandler*>(line(i)->action));
            links.push_back(i);
        }
    EXPECT_EQ(row.links, links);
    EXPECT_EQ(static_cast<int>(row.links.size()), marker->getActionLineCount());
    EXPECT_EQ(row.links.empty() ? -1 : row.links[0], marker->getSelected());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MultilineMapMarkerContent,
    ::testing::Values(ContentRow{"breaks", u"a<br/>b\n\nc", {u"a", u"b", u"", u"c"}, {}},
                      ContentRow{"a_later_equal_line_stays", u"Zurich\nOld town\nZurich", {u"Old town", u"Zurich"}, {}},
                      ContentRow{"leading_blanks", u"   Inn\n  Tel +41 44 123 45 67", {u"Inn", u"Tel +41 44 123 45 67"},
                                 {1}},
                      ContentRow{"numbers", u"Tel +41 44 123 45 67\nTel 044 123\n+4\nFax +49 30 1",
                                 {u"Tel +41 44 123 45 67", u"Tel 044 123", u"+4", u"Fax +49 30 1"}, {0, 3}}),
    [](const ::testing::TestParamInfo<ContentRow>& info) { return std::string(info.param.name); });

// Long plain lines are wrapped at the first paint; the selected link moves down with the lines put before it.
TEST_F(MultilineMapMarkerTest, LongPlainLinesAreWrappedAtTheFirstPaint)
{
    openWith();
    ASSERT_EQ(MultilineMapMarker::DEFAULT_LINE_LENGTH, marker->getMaxLineLength());
    const std::u16string longWord(95, u'x');
    addPoint(100, 150, longWord + u"\nTel +41 44 1234");
    tap(100, 150);
    const std::vector<std::u16string> expected = {std::u16string(40, u'x'), std::u16string(40, u'x'),
                                                  std::u16string(15, u'x'), u"Tel +41 44 1234"};
    EXPECT_EQ(expected, texts(marker));
    EXPECT_EQ(3, marker->getSelected());
}

// Texts from map data and the service are capped: the bubble takes their first lines only, each cut, and wrapping
// adds no line beyond the most; a number on a cut line is cut with it.
TEST_F(MultilineMapMarkerTest, TextsFromTheServiceAreCappedInLinesAndLength)
{
    openWith();
    std::u16string text = u"Tel +41 " + std::u16string(500, u'7');
    for (int i = 1; i < 45; ++i)
        text += u"\nline" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + std::u16string(300, u'x');
    addPoint(100, 150, text);
    tap(100, 150);
    const std::vector<std::u16string> shown = texts(marker);
    ASSERT_EQ(static_cast<size_t>(MultilineMapMarker::MAX_LINES), shown.size());
    EXPECT_EQ(u"lineBa", shown[1].substr(0, 6)) << "the first lines stay";
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LE(shown[i].size(), static_cast<size_t>(MultilineMapMarker::DEFAULT_LINE_LENGTH)) << i;
    const auto* call = dynamic_cast<MarkerTextActionHandler*>(line(0)->action);
    ASSERT_NE(nullptr, call);
    EXPECT_EQ(static_cast<size_t>(MultilineMapMarker::MAX_LINE_CHARS), shown[0].size());
    EXPECT_EQ(u"+41" + std::u16string(MultilineMapMarker::MAX_LINE_CHARS - 8, u'7'),
              std::u16string(call->getNumber().c_str()));
}

// The skin's line length and its own actions: each pair adds a line that reports its name and the bubble's point.
TEST_F(MultilineMapMarkerTest, TheSkinsOwnLinesReportToTheirHandler)
{
    openWith("MARKER_LS=12\nUSERDEFINED_ACTIONS= route , Route here |save,Keep\n");
    EXPECT_EQ(12, marker->getMaxLineLength());
    RecordingHandler handler;
    marker->setUserActionHandler(&handler);
    addPoint(100, 150, u"Harbour");
    tap(100, 150);
    EXPECT_EQ((std::vector<std::u16string>{u"Harbour", u"Route here", u"Keep"}), texts(marker));
    EXPECT_EQ(2, marker->getActionLineCount());
    int x = 0, y = 0;
    ASSERT_TRUE(marker->getPosition(x, y));
    markerEvent(MultilineMapMarker::RUN_LINE, line(1));
    ASSERT_EQ(1u, handler.calls.size());
    EXPECT_EQ(u"route", handler.calls[0].name);
    EXPECT_EQ(u"", handler.calls[0].text);
    EXPECT_EQ(x, handler.calls[0].x);
    EXPECT_EQ(y, handler.calls[0].y);
    // A bubble made without a handler: its lines do nothing.
    marker->setUserActionHandler(nullptr);
    tap(100, 150);
    markerEvent(MultilineMapMarker::RUN_LINE, line(2));
    EXPECT_EQ(1u, handler.calls.size());
    // A line no longer in the bubble runs nothing.
    MarkerLine gone(String(u"gone"));
    EXPECT_EQ(1, markerEvent(MultilineMapMarker::RUN_LINE, &gone));
}

// The bubble over the map: box and pointer in the skin's colours, the plain line in the font's colour, the selected
// link on its highlight; above its point with room there, below it near the top.
TEST_F(MultilineMapMarkerTest, TheBubbleIsDrawnOverTheMapAboveOrBelowItsPoint)
{
    openWith();
    // Far enough from the right edge that the whole box is on the canvas.
    addPoint(60, 130, u"Harbour Inn\nTel +41 44 123 45 67");
    addPoint(60, 30, u"North gate");
    tap(60, 130);
    MapLayer* bubble = marker->getBubble();
    ASSERT_NE(nullptr, bubble);
    ASSERT_EQ(MapMarker::OUTLINE_POINTS, bubble->pointCount);
    ASSERT_TRUE(marker->isAbove());
    const int sx = bubble->xs[0], sy = bubble->ys[0];
    const int nearY = bubble->ys[1], farY = bubble->ys[3], left = bubble->xs[2], right = bubble->xs[4];
    EXPECT_NEAR(60, sx, 1) << "the tip stands on the tapped point";
    EXPECT_NEAR(130, sy, 1);
    EXPECT_LT(farY, nearY);
    EXPECT_LT(nearY, sy);
    const int middle = (nearY + farY) / 2;
    EXPECT_EQ(YELLOW, canvasColour(right - 3, middle)) << "the box's right margin";
    // The frame's right column is the last one inside its width.
    EXPECT_EQ(BLUE, canvasColour(right - 1, middle)) << "the box's right edge";
    EXPECT_EQ(BLUE, canvasColour(sx, (nearY + sy) / 2)) << "the pointer's upright side";
    EXPECT_NE(YELLOW, canvasColour(left - 3, middle)) << "the map left of the box";
    MarkerLine* plain = line(0);
    MarkerLine* link = line(1);
    EXPECT_GT(count(BLACK, plain->x, right, plain->y - 12, plain->y + 1), 10) << "the plain line's text";
    EXPECT_EQ(0, count(RED, plain->x, right, plain->y - 12, plain->y + 1));
    EXPECT_GT(count(RED, link->x, right, link->y - 12, link->y + 1), 10) << "the selected link's text";
    EXPECT_EQ(CYAN, canvasColour(right - 6, link->y - 2)) << "the link's highlight right of its text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MARKER_PNG", root.file("marker.png")));

    // Near the top there is no room above: the bubble hangs below its point.
    tap(60, 30);
    ASSERT_EQ((std::vector<std::u16string>{u"North gate"}), texts(marker));
    ASSERT_EQ(MapMarker::OUTLINE_POINTS, bubble->pointCount);
    EXPECT_FALSE(marker->isAbove());
    EXPECT_GT(bubble->ys[1], bubble->ys[0]);
    EXPECT_GT(bubble->ys[3], bubble->ys[1]);
    EXPECT_EQ(YELLOW, canvasColour(bubble->xs[4] - 2, (bubble->ys[1] + bubble->ys[3]) / 2));
}

// One step of the user's: a tap on a place of the bubble, or a key pressed and released after a pause.
struct InputStep {
    enum Kind { TAP, KEY } kind;
    // Where on the bubble, from its outline and lines (taps).
    enum Place { LINK, PLAIN_LINE, BESIDE_TIP } place = LINK;
    int key = 0;
    // Milliseconds on the test clock between the previous release and this key's release.
    int pause = 0;
};

InputStep tapOn(InputStep::Place place) { return {InputStep::TAP, place}; }
InputStep keyAfter(int key, int pause) { return {InputStep::KEY, InputStep::LINK, key, pause}; }

// The device's keys (virtual key codes); the toolkit maps the arrows to 1004 to 1007 and the action key to 167.
constexpr int UP = 38, DOWN = 40, LEFT = 37, RIGHT = 39, ENTER = 13, ACTION = 134;

struct InputRow {
    const char* name;
    std::vector<InputStep> steps;
    // The highlighted line after the steps (the bubble's lines: plain, link, plain, link).
    int selected;
    bool asks;
    bool stays;
    // The number the question dials on yes.
    const char* number = "+41441234567";
    // Extra skin lines.
    const char* skin = "";
};

class MultilineMapMarkerInput : public MultilineMapMarkerTest, public ::testing::WithParamInterface<InputRow> {};

// Taps and keys on a bubble with two link lines. A tap on a link asks before dialling (and closes the bubble when
// the skin says so); one on a plain line closes the bubble; one beside the tip is the map's. The arrows move the
// highlight over the links, past the last (or first) one to none and on around; Enter and the action key ask about
// the highlighted link; a key release within the guard of the last one that counted is ignored.
TEST_P(MultilineMapMarkerInput, TapsAndKeysOnTheBubble)
{
    const InputRow& row = GetParam();
    openWith(row.skin);
    addPoint(100, 150, u"Harbour Inn\nTel +41 44 123 45 67\nOpen daily\nFax +41 44 765 43 21");
    tap(100, 150);
    MapLayer* bubble = marker->getBubble();
    ASSERT_NE(nullptr, bubble);
    ASSERT_EQ(1, marker->getSelected());
    const int right = bubble->xs[4], nearY = bubble->ys[1], sy = bubble->ys[0];
    // Well after the marker was made, so that the first release counts.
    plat::TestClock::set(System::currentTimeMillis() + 3600000, 1000);
    for (const InputStep& step : row.steps) {
        if (step.kind == InputStep::KEY) {
            plat::injectKey(step.key, true, 0);
            pump();
            plat::TestClock::advance(step.pause);
            plat::injectKey(step.key, false, 0);
            show();
            continue;
        }
        int x = right - 8, y = 0;
        switch (step.place) {
        case InputStep::LINK:
            y = line(1)->y - 4;
            break;
        case InputStep::PLAIN_LINE:
            y = line(0)->y - 4;
            break;
        case InputStep::BESIDE_TIP:
            x = bubble->xs[0] + 5;
            y = (nearY + sy) / 2 - 6;
            break;
        }
        tap(x, y);
    }
    plat::TestClock::clear();
    EXPECT_EQ(row.asks, panel_()->isOpen(u"MYPELOX_ASKUSER"));
    EXPECT_EQ(row.stays, marker->getBubble() != nullptr);
    if (row.stays)
        EXPECT_EQ(row.selected, marker->getSelected());
    if (!row.asks)
        return;
    EXPECT_TRUE(panel_()->press(u"MYPELOX_ASKUSER", u"BTN_YES"));
    const std::vector<paneltest::PanelCall> calls = panel_()->calls.named("placeCall");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(row.number, calls[0].args[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MultilineMapMarkerInput,
    ::testing::Values(InputRow{"tap_on_the_link", {tapOn(InputStep::LINK)}, 1, true, true},
                      InputRow{"tap_on_a_plain_line", {tapOn(InputStep::PLAIN_LINE)}, -1, false, false},
                      InputRow{"tap_5_pixels_beside_the_tip", {tapOn(InputStep::BESIDE_TIP)}, 1, false, true},
                      // The bubble closes; the question it asked stays until answered.
                      InputRow{"tap_on_the_link_closing", {tapOn(InputStep::LINK)}, -1, true, false, "+41441234567",
                               "TT_CLOSE_TOOLTIP_AFTER_ACTION=1\n"},
                      InputRow{"down_to_the_next_link", {keyAfter(DOWN, 250)}, 3, false, true},
                      InputRow{"right_to_the_next_link", {keyAfter(RIGHT, 250)}, 3, false, true},
                      InputRow{"down_past_the_last_link_to_none", {keyAfter(DOWN, 250), keyAfter(DOWN, 250)}, -1,
                               false, true},
                      InputRow{"down_from_none_to_the_first_link",
                               {keyAfter(DOWN, 250), keyAfter(DOWN, 250), keyAfter(DOWN, 250)}, 1, false, true},
                      InputRow{"up_before_the_first_link_to_none", {keyAfter(UP, 250)}, -1, false, true},
                      InputRow{"up_from_none_to_the_last_link", {keyAfter(LEFT, 250), keyAfter(UP, 250)}, 3, false,
                               true},
                      InputRow{"releases_150_ms_apart_count_once", {keyAfter(DOWN, 250), keyAfter(DOWN, 150)}, 3,
                               false, true},
                      InputRow{"releases_250_ms_apart_both_count", {keyAfter(DOWN, 250), keyAfter(DOWN, 250)}, -1,
                               false, true},
                      InputRow{"enter_asks_about_the_highlighted_link", {keyAfter(ENTER, 250)}, 1, true, true},
                      InputRow{"enter_after_down_asks_about_the_second_link",
                               {keyAfter(DOWN, 250), keyAfter(ENTER, 250)}, 3, true, true, "+41447654321"},
                      // The root panel keeps the device's action key from every widget, the bubble too.
                      InputRow{"the_action_key_stays_with_the_root_panel", {keyAfter(ACTION, 250)}, 1, false, true},
                      // The question's box has the keys now: a second Enter does not ask again behind it.
                      InputRow{"a_second_enter_while_the_question_shows_asks_once",
                               {keyAfter(ENTER, 250), keyAfter(ENTER, 250)}, 1, true, true},
                      InputRow{"enter_with_nothing_highlighted_asks_nothing",
                               {keyAfter(UP, 250), keyAfter(ENTER, 250)}, -1, false, true}),
    [](const ::testing::TestParamInfo<InputRow>& info) { return std::string(info.param.name); });

// A release whose press went elsewhere (the Enter of a dialog that closed on its press, the focus back on the map)
// runs nothing: the question is not asked.
TEST_F(MultilineMapMarkerTest, AReleaseWhosePressTheBubbleDidNotTakeRunsNothing)
{
    openWith();
    addPoint(100, 150, u"Harbour Inn\nTel +41 44 123 45 67\nOpen daily\nFax +41 44 765 43 21");
    tap(100, 150);
    ASSERT_NE(nullptr, marker->getBubble());
    ASSERT_EQ(1, marker->getSelected());
    plat::TestClock::set(System::currentTimeMillis() + 3600000, 1000);
    plat::injectKey(ENTER, false, 0);
    show();
    plat::TestClock::clear();
    EXPECT_FALSE(panel_()->isOpen(u"MYPELOX_ASKUSER"));
    EXPECT_EQ(1, marker->getSelected());
}

class MultilineMapMarkerPanels : public MultilineMapMarkerTest,
                                 public ::testing::WithParamInterface<PanelKind> {};

// The pen and keypad panels hand their keys to the bubble before their own key handling: the down key moves the
// highlight to the next link instead of moving the map.
TEST_P(MultilineMapMarkerPanels, ThePanelsHandTheirKeysToTheBubble)
{
    kind = GetParam();
    openWith();
    ASSERT_NE(nullptr, marker);
    addPoint(100, 150, u"Harbour Inn\nTel +41 44 123 45 67\nOpen daily\nFax +41 44 765 43 21");
    const Point place = mapPoint(100, 150);
    panel->lock();
    // The keypad panel takes keys once it shows the map.
    if (kind == KEYPAD)
        static_cast<MKeyPanel*>(mapPanel)->layoutAfterDlg();
    marker->show(place.x, place.y, true);
    panel->unlock();
    show();
    ASSERT_EQ(1, marker->getSelected());
    std::unique_ptr<MapTransform> before(canvas()->getMapView());
    plat::TestClock::set(System::currentTimeMillis() + 3600000, 1000);
    plat::injectKey(DOWN, true, 0);
    pump();
    plat::TestClock::advance(250);
    plat::injectKey(DOWN, false, 0);
    show();
    plat::TestClock::clear();
    EXPECT_EQ(3, marker->getSelected());
    std::unique_ptr<MapTransform> after(canvas()->getMapView());
    EXPECT_EQ(before->centerX, after->centerX);
    EXPECT_EQ(before->centerY, after->centerY);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MultilineMapMarkerPanels,
                         ::testing::Values(PEN, KEYPAD),
                         [](const ::testing::TestParamInfo<PanelKind>& info) {
                             return std::string(info.param == PEN ? "pen" : "keypad");
                         });

// The highlight follows the down key: the second link is drawn on the highlight, the first no longer.
TEST_F(MultilineMapMarkerTest, TheDownKeyMovesTheHighlight)
{
    openWith();
    addPoint(60, 150, u"Harbour Inn\nTel +41 44 123 45 67\nOpen daily\nFax +41 44 765 43 21");
    tap(60, 150);
    MapLayer* bubble = marker->getBubble();
    ASSERT_NE(nullptr, bubble);
    const int right = bubble->xs[4];
    EXPECT_EQ(CYAN, canvasColour(right - 6, line(1)->y - 2)) << "the first link highlighted";
    EXPECT_NE(CYAN, canvasColour(right - 6, line(3)->y - 2)) << "the second link plain";
    plat::TestClock::set(System::currentTimeMillis() + 3600000, 1000);
    plat::injectKey(DOWN, true, 0);
    plat::injectKey(DOWN, false, 0);
    show();
    plat::TestClock::clear();
    ASSERT_EQ(3, marker->getSelected());
    EXPECT_NE(CYAN, canvasColour(right - 6, line(1)->y - 2)) << "the first link no longer highlighted";
    EXPECT_EQ(CYAN, canvasColour(right - 6, line(3)->y - 2)) << "the second link highlighted";
    EXPECT_GT(count(RED, line(3)->x, right, line(3)->y - 12, line(3)->y + 1), 10) << "the second link's text";
    EXPECT_EQ(0, count(RED, line(1)->x, right, line(1)->y - 12, line(1)->y + 1)) << "the first link's text";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_MARKER_KEYS_PNG", root.file("marker-keys.png")));
}

// In key-based mode the bubble is a plain box centred on its point, with a band at the top, and the crosshair
// makes way while it is shown; a tap on the box away from the point closes it.
TEST_F(MultilineMapMarkerTest, KeyBasedModeShowsABoxInsteadOfTheCrosshair)
{
    openWith("KEYBASEDMODE=1\nC_CROSSHAIR=mwt,MWTComponent,#none,0,0,1\nR_CROSSHAIR=10,10,8,8\n"
             "PRELOAD=MAPMARKER,CROSSHAIR\n");
    ASSERT_TRUE(marker->isKeyBasedMode());
    MWTComponent* crosshair = mapPanel->findChild(String(u"CROSSHAIR"));
    ASSERT_NE(nullptr, crosshair);
    crosshair->setVisible(true);
    addPoint(80, 90, u"Harbour Inn\nOld mill");
    tap(80, 90);
    MapLayer* bubble = marker->getBubble();
    ASSERT_NE(nullptr, bubble);
    EXPECT_FALSE(crosshair->isVisible());
    ASSERT_EQ(MapMarker::OUTLINE_POINTS, bubble->pointCount);
    const int left = bubble->xs[0], top = bubble->ys[0], right = bubble->xs[2], bottom = bubble->ys[1];
    EXPECT_NEAR(80, (left + right) / 2, 3) << "centred across";
    // Up and down the margins differ a little: the top one holds the band.
    EXPECT_NEAR(90, (top + bottom) / 2, 6) << "centred up and down";
    EXPECT_LT(top + 10, 90);
    EXPECT_GT(bottom - 10, 90);
    EXPECT_EQ(BLUE, canvasColour((left + right) / 2, top + 1)) << "the band at the top";
    EXPECT_EQ(YELLOW, canvasColour(right - 3, bottom - 3)) << "the box";
    EXPECT_GT(count(BLACK, line(0)->x, right, line(0)->y - 12, line(0)->y + 1), 10) << "the first line's text";
    tap(right - 3, bottom - 3);
    EXPECT_EQ(nullptr, marker->getBubble());
    EXPECT_TRUE(crosshair->isVisible());
}

// A place of another map on the canvas (a shop directory over the town map) with its home page in its third
// field: the bubble offers a line that opens it, and a line that is itself an address gets no link of its own.
TEST_F(MultilineMapMarkerTest, APlaceOfAnotherMapOffersItsHomePage)
{
    openWith("TT_OPEN_HOMEPAGE=Open home page\n");
    marker->addActionPrototype(new WebLinkAction);
    maptest::MapShape shape;
    shape.layers = {{"shops", 1, 1, {MGenericDescriptor::STRING, MGenericDescriptor::INT, MGenericDescriptor::STRING}}};
    std::unique_ptr<VLKPMap> shops(new VLKPMap());
    ASSERT_TRUE(maptest::readShape(shops.get(), shape));
    // The canvas looks for map objects in a square one pixel wide around the tapped map point as its view shows
    // it again: the shop stands in that square.
    const int shopX = 70, shopY = 100;
    int pickX = 0, pickY = 0;
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        const Point tapped = mapPoint(shopX, shopY);
        view->mapToScreen(tapped.x, tapped.y, 0, pickX, pickY);
    }
    const Point at = mapPoint(pickX, pickY);
    std::string fields;
    maptest::putString(fields, "Harbour Inn");
    maptest::put32(fields, 3);
    maptest::putString(fields, "http://www.harbour-inn.ch/");
    maptest::Lists records({maptest::pointRecord(7, at.x, at.y, fields)}, {});
    shops->updateLayer(records.lists, 0);
    infos.emplace_back(new FixedInfo(u"Harbour Inn\nwww.harbour-inn.ch"));
    // The maplet deletes the entry with its map and picker.
    canvas()->addMap(new MapletMapPainter(shops.release(), new PointPicker, nullptr, nullptr, infos.back().get()));
    ASSERT_TRUE(settleCanvas());
    tap(shopX, shopY);
    ASSERT_NE(nullptr, marker->getBubble());
    EXPECT_EQ(u"http://www.harbour-inn.ch/", std::u16string(marker->getHomePage().c_str()));
    EXPECT_EQ(-1, marker->getAnchorId()) << "not a place of the panel's own map";
    EXPECT_EQ((std::vector<std::u16string>{u"Harbour Inn", u"www.harbour-inn.ch", u"Open home page"}), texts(marker));
    EXPECT_EQ(nullptr, line(1)->action) << "the address line leaves the link to the home page line";
    ASSERT_NE(nullptr, dynamic_cast<WebLinkAction*>(line(2)->action));
    EXPECT_EQ(1, marker->getActionLineCount());
    plat::setProcessStartsRecordedOnly(true);
    plat::clearRecordedProcessStarts();
    tap(marker->getBubble()->xs[4] - 8, line(2)->y - 4);
    const std::vector<plat::ProcessStart> starts = plat::recordedProcessStarts();
    plat::setProcessStartsRecordedOnly(false);
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(u"http://www.harbour-inn.ch/", starts[0].commandLine);
}

// A tap beside a place of the panel's own map ties the bubble to it: the bubble's position is the place's, and its
// tip stands on the place, while the bubble object keeps the tapped point.
TEST_F(MultilineMapMarkerTest, ABubbleOnAPlaceOfTheMapStandsOnThePlace)
{
    service.layers[2].number = paintertest::SIGHTS;
    openWith("", true);
    // Close to the town "Alden" at raster (1000, 1000).
    MapTransform* close = canvas()->getMapView();
    close->setCenter(1000, 1000);
    close->zoomToDistance(2000);
    showView(close);
    ASSERT_TRUE(waitMapletView());
    int townX = 0, townY = 0;
    {
        std::unique_ptr<MapTransform> view(canvas()->getMapView());
        view->mapToScreen(1000, 1000, 0, townX, townY);
    }
    // The town's data arrives from the service: a tap finds it once it is there.
    ASSERT_TRUE(within5s([&] {
        pump();
        tap(townX + 2, townY + 1);
        return marker->getAnchorId() >= 0;
    })) << logText();
    EXPECT_EQ((std::vector<std::u16string>{u"Sight"}), texts(marker));
    int x = 0, y = 0;
    ASSERT_TRUE(marker->getPosition(x, y));
    EXPECT_EQ(1000, x);
    EXPECT_EQ(1000, y);
    const Point tapped = mapPoint(townX + 2, townY + 1);
    EXPECT_EQ(tapped.x, marker->getBubble()->x);
    EXPECT_EQ(tapped.y, marker->getBubble()->y);
    show();
    ASSERT_EQ(MapMarker::OUTLINE_POINTS, marker->getBubble()->pointCount);
    EXPECT_EQ(townX, marker->getBubble()->xs[0]);
    EXPECT_EQ(townY, marker->getBubble()->ys[0]);
    EXPECT_TRUE(panel_()->getMarkerPosition(x, y));
    EXPECT_EQ(1000, x);
}

// The panel answers the bubble's point while it is shown and in view.
TEST_F(MultilineMapMarkerTest, ThePanelAnswersTheBubblesPositionWhileItIsInView)
{
    openWith();
    int x = -5, y = -5;
    EXPECT_FALSE(panel_()->getMarkerPosition(x, y)) << "nothing shown";
    addPoint(100, 150, u"Harbour");
    tap(100, 150);
    const Point tapped = mapPoint(100, 150);
    ASSERT_TRUE(panel_()->getMarkerPosition(x, y));
    EXPECT_EQ(tapped.x, x);
    EXPECT_EQ(tapped.y, y);
    // Out of view: the bubble is not drawn, and the panel has no marked place.
    // Close up on a place far from the bubble.
    const Point elsewhere = mapPoint(180, 10);
    MapTransform* away = canvas()->getMapView();
    away->setCenter(elsewhere.x, elsewhere.y);
    away->zoomBy(10);
    showView(away);
    show();
    EXPECT_EQ(0, marker->getBubble()->pointCount);
    EXPECT_FALSE(panel_()->getMarkerPosition(x, y));
    // Hidden: no position at all.
    markerEvent(MapMarker::REMOVE_ALL, nullptr);
    EXPECT_EQ(nullptr, marker->getBubble());
    EXPECT_FALSE(marker->getPosition(x, y));
    EXPECT_EQ(-1, x);
    EXPECT_FALSE(panel_()->getMarkerPosition(x, y));
}

// A route point taken from the map is the bubble's place while it is shown, else the middle of the view.
TEST_F(MultilineMapMarkerTest, RoutePointsFromTheMapTakeTheBubblesPlace)
{
    openWith();
    addPoint(50, 40, u"Harbour");
    VLKPMap* map = mapPanel->maplet->map;
    auto startOf = [&]() {
        const NamedPosition* start = panel_()->getRouteParams(false)->startPosition;
        return start ? Point(map->worldToX(start->longitude * 60.0), map->worldToY(start->latitude * 60.0))
                     : Point(-1, -1);
    };
    ASSERT_TRUE(panel_()->setRouteStartFromMap());
    std::unique_ptr<MapTransform> view(canvas()->getMapView());
    const Point middle(view->centerX, view->centerY);
    EXPECT_NEAR(middle.x, startOf().x, 1);
    EXPECT_NEAR(middle.y, startOf().y, 1);
    tap(50, 40);
    ASSERT_NE(nullptr, marker->getBubble());
    ASSERT_TRUE(panel_()->setRouteStartFromMap());
    const Point tapped = mapPoint(50, 40);
    EXPECT_NEAR(tapped.x, startOf().x, 1);
    EXPECT_NEAR(tapped.y, startOf().y, 1);
    EXPECT_EQ(u"Harbour", std::u16string(panel_()->getRouteParams(false)->startPosition->text3.c_str()));
}

// A question the bubble asked is still open when the panel goes: the panel closes it while its front-end is there.
TEST_F(MultilineMapMarkerTest, AnOpenCallQuestionGoesWithThePanel)
{
    openWith();
    addPoint(100, 150, u"Tel +41 44 123 45 67");
    tap(100, 150);
    ASSERT_NE(nullptr, marker->getBubble());
    tap(marker->getBubble()->xs[4] - 8, line(0)->y - 4);
    ASSERT_TRUE(panel_()->isOpen(u"MYPELOX_ASKUSER"));
    for (auto& layer : layers)
        canvas()->removeObjects(layer.get(), true, nullptr);
    layers.clear();
    mapPanel->sessionHolder->close();
    closePanel();
    EXPECT_EQ(nullptr, mapPanel);
}

} // namespace
