// test-labels: threads
// The keypad panel with the test service's map: the client's painter with the panel's scale factors over the given
// background, a paint-rule file of another version that keeps the map from opening, and the right soft key that
// shows what lies under the crosshair in the map marker.
#include "peloxmc/MKeyPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapengine/MapCanvas.h"
#include "maplet/Maplet.h"
#include "maplet/MultiPainter.h"
#include "mbase/System.h"
#include "peloxmc/KeyTestPanel.h"
#include "peloxmc/MKeyCrosshair.h"
#include "peloxmc/MMCMultiPainter.h"
#include "peloxmc/PeloxMobileClient.h"
#include "platform/ui/WindowSystem.h"
#include "support/MapletPanelFixture.h"
#include "support/PainterFixture.h"

namespace {

// The crosshair (20 x 20, in the middle of the panel) and the map marker that records its events.
const char* const KEY_MAP_SKIN = "C_CROSSHAIR=com.tarnwell.peloxmc,MKeyCrosshair,#none,1,1,3\nR_CROSSHAIR=0,0,20,20\n"
                                 "C_MAPMARKER=test.widgets,TestMarker,#none,0,0,1\nR_MAPMARKER=0,0,1,1\n";

constexpr int VK_RIGHT_SOFT = 165;

class MKeyPanelMapTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        root.write("user/.keep", "");
        System::setUserDirectory(String(u"\\user\\"));
        extendSkin(KEY_MAP_SKIN);
        openAppWith(new PeloxMobileClient);
    }
    void TearDown() override
    {
        pump();
        if (mapPanel)
            mapPanel->sessionHolder->close();
        closePanel();
        MapletPanelFixture::TearDown();
    }
    MapletPanel* makePanel() override { return new keytest::TestKeyPanel; }
    keytest::TestKeyPanel* key() { return static_cast<keytest::TestKeyPanel*>(mapPanel); }
    // The service's map opened live, its painter not made yet.
    void openServedMap()
    {
        writePainterFiles();
        startService();
        ASSERT_EQ(0, open(u"city_test", MapletPanel::MODE_LIVE));
    }
};

TEST_F(MKeyPanelMapTest, ThePainterIsTheClientsWithThePanelsFactorsOverTheGivenBackground)
{
    // 0x0080FF as the settings write it.
    setParameter(u"mapbgcolor", u"33023");
    openPanel();
    key()->painterScale[0] = 0.5;
    key()->painterScale[1] = 2.0;
    key()->painterScale[2] = 3.0;
    key()->painterScale[3] = 1.5;
    openServedMap();
    ASSERT_TRUE(mapPanel->openPainter(nullptr, nullptr));
    MMCMultiPainter* made = dynamic_cast<MMCMultiPainter*>(mapPanel->maplet->painter);
    ASSERT_NE(nullptr, made);
    EXPECT_DOUBLE_EQ(0.5, made->rangeFactor);
    EXPECT_DOUBLE_EQ(2.0, made->firstValueFactor);
    EXPECT_DOUBLE_EQ(3.0, made->secondValueFactor);
    EXPECT_DOUBLE_EQ(1.5, made->fontFactor);
    EXPECT_EQ(0xFF0080FFu, canvas()->background.value);

    // A second creation keeps the painter and counts as made.
    EXPECT_TRUE(mapPanel->createPainter(nullptr, nullptr));
    EXPECT_EQ(made, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("painter should not be created twice!"));
}

// The service's map is of version 3.7: paint rules of version 4 keep it from opening.
TEST_F(MKeyPanelMapTest, PaintRulesOfAnotherVersionKeepTheMapFromOpening)
{
    openPanel();
    openServedMap();
    std::string rules = paintertest::painterPropertyText();
    const size_t at = rules.find("Version=3");
    ASSERT_NE(std::string::npos, at);
    rules.replace(at, 9, "Version=4");
    root.write("app/res/city.prop", rules);
    EXPECT_FALSE(mapPanel->openPainter(nullptr, nullptr));
    EXPECT_EQ(nullptr, mapPanel->maplet->painter);
    EXPECT_NE(std::string::npos, logText().find("MapletPanel::openMap properties have wrong version: 4 vs. 3"))
        << logText();
}

// In map mode the right soft key asks the map for the texts under the crosshair's middle, without layer names, and
// places the marker there with an empty text for the marker to fill.
TEST_F(MKeyPanelMapTest, TheInformationKeyPlacesTheMarkerUnderTheCrosshair)
{
    openPanel();
    showServedMap(MapletPanel::MODE_LIVE);
    panel->lock();
    key()->layoutAfterDlg();
    panel->unlock();
    show();
    ASSERT_TRUE(key()->isMapMode());
    MKeyCrosshair* crosshair = key()->getCrosshair();
    ASSERT_NE(nullptr, crosshair);
    const Point expected = mapPointAt(crosshair->bounds.x + 10, crosshair->bounds.y + 10);
    plat::injectKey(VK_RIGHT_SOFT, true);
    plat::injectKey(VK_RIGHT_SOFT, false);
    pump();
    MultiPainter* painter = dynamic_cast<MultiPainter*>(mapPanel->maplet->painter);
    ASSERT_NE(nullptr, painter);
    EXPECT_NE(0, painter->hideLayerNames);
    const std::vector<mappaneltest::TestMarker::Seen> seen = marker()->events();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(900, seen[0].id);
    EXPECT_EQ(expected.x, seen[0].x);
    EXPECT_EQ(expected.y, seen[0].y);
    EXPECT_EQ(u"", seen[0].text);
}

} // namespace
