// test-labels: threads
// Picking on the maplet: tooltip texts of the objects under the stylus, events handed to the object under the
// pointer, and key events for the key handlers.
#include "MapletFixture.h"

#include "mawt/Event.h"
#include "maplet/MapKeyHandler.h"

using namespace mapletfixture;

namespace {

// Each test picks on a maplet it makes itself; drawAtSpot also shows a view at the spot, which the
// hit tests need. One point of the map's point layer (id 7, "Inn") and one line of its road layer
// (id 5, "High St") lie there.
class MapletPickTest : public MapletTest {
protected:
    // With faces false the map's entry gets neither handler nor texts, so its objects can be hit
    // but not told or named.
    void drawAtSpot(bool faces = true)
    {
        makeMaplet(true, faces);
        show(viewAt(SPOT_X, SPOT_Y));
    }
    std::u16string pick() { return chars16(maplet->pickObjects(SPOT_X, SPOT_Y)); }
    // A pointer event of id at the map point.
    bool select(int id, int x, int y, int modifiers = 0, int clicks = 1)
    {
        // The event lives on the stack and is gone when select returns, so the maplet must not
        // keep a pointer to it.
        Event e(static_cast<Object*>(nullptr), 0, id, 0, 0, 0, 0, modifiers);
        e.clickCount = clicks;
        return maplet->selectObjects(&e, x, y);
    }
    // A map point where nothing lies.
    static constexpr int EMPTY_X = SPOT_X + 60, EMPTY_Y = SPOT_Y + 60;
};

using Trail = std::vector<std::string>;

TEST_F(MapletPickTest, BeforeTheFirstDrawNothingIsPicked)
{
    // No view is shown here, so there is nothing drawn to test against: the pick must end before
    // any text is asked for.
    makeMaplet(false);
    EXPECT_EQ(pick(), u"");
    EXPECT_EQ(maplet->firstPointObjectId, 0);
    EXPECT_TRUE(texts.modes.empty());
}

TEST_F(MapletPickTest, TooltipTextsFollowTheStopMode)
{
    drawAtSpot();
    TextTable flagTexts;
    addFlag(nullptr, &flagTexts);
    // Texts are looked up by object id, so this line follows addFlag and uses the id the flag has
    // by then.
    flagTexts.texts[flag.id] = u"Flag";
    struct Row {
        const char* name;
        int mode;
        std::u16string text;
        int firstPoint;
    };
    // The hit test runs from the objects on top to the map's point layer, then its road layer.
    for (const Row& row : {Row{"all", 0, u"Flag\nInn\nHigh St", 7},
                           Row{"first", 2, u"Flag", 0},
                           Row{"first of another map: the canvas object", 1, u"Flag", 0}}) {
        // Mode 0 gathers every text, one per line. Mode 2 stops at the first, so the point layer
        // is not reached and the 7 left by the row before must be reset to 0. Mode 1 stops at a
        // text from outside the open map, and the flag belongs to no map.
        maplet->tooltipStopMode = row.mode;
        EXPECT_EQ(pick(), row.text) << row.name;
        EXPECT_EQ(maplet->firstPointObjectId, row.firstPoint) << row.name;
    }
    // Objects of the open map do not stop mode 1; a map that is not the open one does.
    flagTexts.texts.clear();
    maplet->tooltipStopMode = 1;
    EXPECT_EQ(pick(), u"Inn\nHigh St");
    // The entry's map is now no longer the open one, so "Inn" ends the pick and "High St" is not
    // reached.
    maplet->map = nullptr;
    EXPECT_EQ(pick(), u"Inn");
    maplet->map = map;
    for (int mode : texts.modes)
        EXPECT_EQ(mode, ObjectInfoProvider::MODE_TOOLTIP);
    canvas->removeObjects(&flag, false, nullptr);
}

TEST_F(MapletPickTest, OnlyAPointLayerObjectBecomesTheFirstPointObject)
{
    drawAtSpot();
    // Object 7 is still hit but has no text, so it is not recorded; "High St" has a text but lies
    // on the road layer, which leaves the id at 0.
    texts.texts.erase(7);
    EXPECT_EQ(pick(), u"High St");
    EXPECT_EQ(maplet->firstPointObjectId, 0);
}

TEST_F(MapletPickTest, AnEntryWithoutFacesReportsItsHitsWithoutHandlerOrText)
{
    drawAtSpot(false);
    EXPECT_EQ(pick(), u"");
    EXPECT_FALSE(select(501, SPOT_X, SPOT_Y));
    EXPECT_TRUE(chars16(maplet->selectionText).empty());
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_TRUE(texts.modes.empty());
}

TEST_F(MapletPickTest, TheFirstHitEntersThenEveryHitGetsTheEventAndTheFirstTextIsTheSelection)
{
    drawAtSpot();
    EXPECT_FALSE(select(501, SPOT_X, SPOT_Y));
    // Each item reads event id, then object id: 504 is the enter, made up by the maplet for the
    // first hit only, and 501 is the event passed on.
    EXPECT_EQ(handler.trail(), (Trail{"504:7", "501:7", "501:5"}));
    for (const EventRecorder::Call& c : handler.calls) {
        EXPECT_EQ(c.x, SPOT_X);
        EXPECT_EQ(c.y, SPOT_Y);
        EXPECT_FALSE(c.right);
        EXPECT_EQ(c.clicks, 1);
    }
    EXPECT_EQ(chars16(maplet->selectionText), u"Inn");
    // Two objects were hit but one text was asked for: once "Inn" is found, object 5 is not
    // queried.
    EXPECT_EQ(texts.modes, (std::vector<int>{ObjectInfoProvider::MODE_SELECTION}));
    EXPECT_EQ(maplet->lastHitId, 7);
    EXPECT_EQ(maplet->lastHitMap, map);
    EXPECT_EQ(maplet->lastHitHandler, &handler);
}

TEST_F(MapletPickTest, AConsumedEventStopsTheHitTest)
{
    drawAtSpot();
    handler.answers[501] = 1;
    EXPECT_TRUE(select(501, SPOT_X, SPOT_Y));
    EXPECT_EQ(handler.trail(), (Trail{"504:7", "501:7"}));
    // Object 7 has a text, yet it does not become the selection, because its handler consumed the
    // event.
    EXPECT_TRUE(chars16(maplet->selectionText).empty());
    EXPECT_EQ(maplet->currentEvent, nullptr);
}

TEST_F(MapletPickTest, TheSameObjectIsEnteredOnceAndLeftWhenThePointerMovesOff)
{
    drawAtSpot();
    handler.answers[502] = 1;
    select(501, SPOT_X, SPOT_Y);
    handler.calls.clear();
    EXPECT_TRUE(select(502, SPOT_X, SPOT_Y));
    // Object 7 is still the last hit, so no second 504 comes before the 502; the answer 1 keeps
    // object 5 from hearing it.
    EXPECT_EQ(handler.trail(), (Trail{"502:7"}));
    handler.calls.clear();
    // Nothing under the pointer: the last object hears that it was left.
    EXPECT_FALSE(select(503, EMPTY_X, EMPTY_Y));
    ASSERT_EQ(handler.trail(), (Trail{"505:0"}));
    EXPECT_EQ(handler.calls[0].x, 0);
    EXPECT_EQ(handler.calls[0].y, 0);
    EXPECT_EQ(maplet->lastHitHandler, nullptr);
    EXPECT_EQ(maplet->lastHitId, 0);
    handler.calls.clear();
    // The handler was forgotten when it was told of the leave, so a second move over empty ground
    // sends no further 505.
    EXPECT_FALSE(select(503, EMPTY_X, EMPTY_Y));
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(MapletPickTest, MovingToAnotherObjectLeavesTheOldOneAndEntersTheNew)
{
    drawAtSpot();
    EventRecorder flagHandler;
    addFlag(&flagHandler, nullptr);
    select(501, SPOT_X, SPOT_Y);
    EXPECT_EQ(flagHandler.trail(), (Trail{"504:" + std::to_string(flag.id), "501:" + std::to_string(flag.id)}));
    // A canvas object has no map, so the last hit is known by its id and handler alone.
    EXPECT_EQ(maplet->lastHitMap, nullptr);
    EXPECT_EQ(maplet->lastHitHandler, &flagHandler);
    // The canvas object goes: the map's point is the first hit now.
    canvas->removeObjects(&flag, false, nullptr);
    flagHandler.calls.clear();
    handler.calls.clear();
    // The flag is off the canvas but its handler is still remembered, so it gets the 505 now. A
    // handler must therefore outlive its object until the next hit replaces it; afterwards the
    // local flagHandler is no longer referenced.
    select(501, SPOT_X, SPOT_Y);
    EXPECT_EQ(flagHandler.trail(), (Trail{"505:0"}));
    EXPECT_EQ(handler.trail(), (Trail{"504:7", "501:7", "501:5"}));
}

TEST_F(MapletPickTest, APlainCanvasObjectIsHitButHasNoFaces)
{
    drawAtSpot();
    CanvasObject plain;
    plain.painter = &squares;
    plain.x = W / 2 - 5;
    plain.y = H / 2 - 5;
    int top = 0;
    canvas->addObject(&plain, &top, 1);
    EXPECT_EQ(pick(), u"Inn\nHigh St");
    // The plain object is the first hit: only the first hit enters an object, so the map's objects get the
    // event without an enter.
    EXPECT_FALSE(select(501, SPOT_X, SPOT_Y));
    EXPECT_EQ(handler.trail(), (Trail{"501:7", "501:5"}));
    EXPECT_EQ(maplet->lastHitId, plain.id);
    EXPECT_EQ(maplet->lastHitHandler, nullptr);
    // The object is on the stack, so the canvas has to let go of it before the test returns.
    canvas->removeObjects(&plain, false, nullptr);
}

TEST_F(MapletPickTest, TheRightButtonClicksAndModifiersReachTheObject)
{
    drawAtSpot();
    select(501, SPOT_X, SPOT_Y, 4 | 1, 2);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(handler.calls.empty());
    for (const EventRecorder::Call& c : handler.calls) {
        EXPECT_TRUE(c.right);
        EXPECT_EQ(c.clicks, 2);
        EXPECT_EQ(c.modifiers, 5);
    }
}

TEST_F(MapletPickTest, ANullEventTellsTheLastObjectItWasLeft)
{
    drawAtSpot();
    select(501, SPOT_X, SPOT_Y);
    handler.calls.clear();
    EXPECT_FALSE(maplet->selectObjects(nullptr, 0, 0));
    EXPECT_EQ(handler.trail(), (Trail{"505:0"}));
    handler.calls.clear();
    // The first null event already cleared the last handler, so this one has nobody to tell.
    EXPECT_FALSE(maplet->selectObjects(nullptr, 0, 0));
    EXPECT_TRUE(handler.calls.empty());
}

// Records the keys offered to it; consumes when told to.
class KeyLog : public MapKeyHandler {
public:
    bool handleMapKey(int id, int keyCode, int modifiers) override
    {
        // The key is recorded even when it is then consumed, so an empty list means the handler
        // was not asked.
        seen.push_back({id, keyCode, modifiers});
        return consume;
    }
    std::vector<std::vector<int>> seen;
    bool consume = false;
};

TEST_F(MapletPickTest, KeyEventsGoToTheKeyHandlersFromTheLastAndNeverToObjects)
{
    drawAtSpot();
    KeyLog first, second;
    maplet->keyHandlers.addElement(&first);
    maplet->keyHandlers.addElement(&second);
    Event key(static_cast<Object*>(nullptr), 0, 401, 0, 0, 0x25, 0, 2);
    EXPECT_FALSE(maplet->selectObjects(&key, SPOT_X, SPOT_Y));
    EXPECT_EQ(second.seen, (std::vector<std::vector<int>>{{401, 0x25, 2}}));
    EXPECT_EQ(first.seen, (std::vector<std::vector<int>>{{401, 0x25, 2}}));
    // The second handler was added last and is asked first; once it consumes, the key does not
    // reach the first one.
    second.consume = true;
    first.seen.clear();
    EXPECT_TRUE(maplet->selectObjects(&key, SPOT_X, SPOT_Y));
    EXPECT_TRUE(first.seen.empty());
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(maplet->pickMode, 0);
    // Both handlers are on the stack, so the maplet's list must drop them before they go out of
    // scope.
    maplet->keyHandlers.removeAllElements(false);
}

}  // namespace
