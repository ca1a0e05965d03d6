// test-labels: threads
// The address search's result list on the screen over the served map: each row's symbol in its strip's colour in
// the row's icon cell, the selected row in its highlight, and after Enter the map centred on the chosen place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mapengine/MapCanvas.h"
#include "maplet/Maplet.h"
#include "support/PainterFixture.h"
#include "support/ScreenWindow.h"
#include "GeoPanelFixture.h"

namespace {

namespace ar = answerrecords;
using namespace servicecalltest;

constexpr int KEY_ENTER = 13;
// The symbol strips' colours (tests/data/peloxmc/make_symbols.sh): strip 0 lime, strip 1 blue.
constexpr uint32_t LIME = 0x00FF00;
constexpr uint32_t BLUE = 0x0000FF;
// The screen's 16-bit rounding.
constexpr int TOLERANCE = 8;

bool near(uint32_t colour, uint32_t wanted)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int(colour >> shift & 0xFF) - int(wanted >> shift & 0xFF)) > TOLERANCE)
            return false;
    return true;
}

class GeocodingScreenTest : public GeoPanelFixture {
protected:
    void TearDown() override
    {
        GeoPanelFixture::TearDown();
        screenwindow::resetHeadless();
    }
    double longitudeOf(int x) { return service.originX + x * service.scaleX; }
    double latitudeOf(int y) { return service.originY + (service.rasterHeight - y) * service.scaleY; }
    template <class F> bool pumpUntil(F cond)
    {
        return within5s([&] {
            pump();
            panel->lock();
            const bool met = cond();
            panel->unlock();
            return met;
        });
    }
    // The panel point of a point of w.
    Point inPanel(MWTComponent* w, int x, int y)
    {
        for (MWTComponent* p = w; p && p != mapPanel; p = p->parent) {
            x += p->bounds.x;
            y += p->bounds.y;
        }
        return Point(x, y);
    }
};

TEST_F(GeocodingScreenTest, SymbolsHighlightAndTheCentredMap)
{
    writePainterFiles();
    // The served extent is the whole map, and so is the client's first view.
    openSearchPanel();
    ASSERT_NE(nullptr, mapPanel->maplet->painter) << "the client's map opened with its painter";
    ASSERT_TRUE(service.waitAreas(1, 5000));
    fire(mapPanel);
    // The first place lies in the middle of the lake, the second on open ground.
    ar::Place lake;
    lake.longitude = longitudeOf(700);
    lake.latitude = latitudeOf(550);
    lake.properties = {{u"name", u"Lake"}};
    lake.attributes = {{u"SYMBOL_ID", u"3"}};
    ar::Place field = lake;
    field.longitude = longitudeOf(2600);
    field.latitude = latitudeOf(1500);
    field.properties = {{u"name", u"Field"}};
    field.attributes = {{u"SYMBOL_ID", u"12"}};
    const ar::Node answer = ar::geocodingResponse({lake, field});
    service.onCall("PeloxMapSearch", "searchFree", [answer](const mapservice::GenericCall&) { return reply(answer); });

    tap(child(mapPanel, u"BTN_FIND"));
    type("la");
    pressKey(KEY_ENTER);
    MPenGC2ResultPanel* results = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        results = dynamic_cast<MPenGC2ResultPanel*>(dialog(u"GC2RESULT"));
        return results && results->getTable()->getRowCount() == 2 && !results->getTable()->isWaitingForIcons();
    }));
    MLocationTable* table = results->getTable();
    show();

    // Each symbol stands in the middle of its row's icon cell; the rows' cells over the row's colour.
    const int rowHeight = geotest::RESULT_ROW_HEIGHT, iconWidth = geotest::RESULT_ICON_WIDTH;
    const Point symbol0 = inPanel(table, iconWidth / 2, rowHeight / 2);
    const Point symbol1 = inPanel(table, iconWidth / 2, rowHeight + rowHeight / 2);
    const Point rowEnd0 = inPanel(table, table->bounds.width - 4, 2);
    const Point rowEnd1 = inPanel(table, table->bounds.width - 4, rowHeight + 2);
    EXPECT_TRUE(near(colourAt(symbol0.x, symbol0.y), LIME)) << "row 0's symbol, strip 0";
    EXPECT_TRUE(near(colourAt(symbol1.x, symbol1.y), BLUE)) << "row 1's symbol, strip 1";
    EXPECT_TRUE(near(colourAt(rowEnd0.x, rowEnd0.y), geotest::SELECTED_ROW_COLOUR)) << "the selected row";
    EXPECT_TRUE(near(colourAt(rowEnd1.x, rowEnd1.y), geotest::ROW_COLOUR)) << "an ordinary row";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_GEOCODING_LIST_PNG", root.file("geocoding_list.png")));

    const uint32_t water = paintertest::layerColour(paintertest::WATER, 0);
    const Rectangle& area = mapPanel->canvasRect;
    const int cx = area.x + area.width / 2, cy = area.y + area.height / 2;
    EXPECT_NE(water, colourAt(cx, cy)) << "the whole map: its middle is no lake";
    pressKey(KEY_ENTER);
    EXPECT_TRUE(within5s([&] {
        settleCanvas();
        show();
        return colourAt(cx, cy) == water;
    })) << "the map centred on the lake";
    ASSERT_NO_FATAL_FAILURE(screenwindow::savePng("OSTREL_GEOCODING_MAP_PNG", root.file("geocoding_map.png")));
}

} // namespace
