// test-labels: threads
// The settings' scale unit and a map panel's unit display follow each other: setting the unit switches the display,
// and a change of the display is kept as the unit.
#include <gtest/gtest.h>

#include "peloxmc/ClientConfig.h"
#include "support/ByteStrings.h"
#include "support/MapletPanelFixture.h"

namespace {

class ClientConfigMapletTest : public MapletPanelFixture {
protected:
    std::string unit()
    {
        const String* v = config.settings.getProperty(String(u"scaleunit"));
        return v ? narrow(*v) : "<none>";
    }
    ClientConfig config;
};

TEST_F(ClientConfigMapletTest, SettingTheUnitSwitchesTheDisplay)
{
    openPanel();
    Maplet* maplet = mapPanel->maplet;
    config.maplet = maplet;
    struct Row {
        int unit;
        bool metric;
        const char* stored;
    };
    for (Row row : {Row{2, false, "miles"}, Row{1, true, "meters"}, Row{2, false, "miles"}, Row{0, true, "miles"},
                    Row{2, false, "miles"}, Row{5, true, "miles"}}) {
        config.setScaleUnit(row.unit);
        EXPECT_EQ(maplet->isMetricDisplay(), row.metric) << row.unit;
        EXPECT_EQ(unit(), row.stored) << row.unit;
    }
}

TEST_F(ClientConfigMapletTest, ChangesOfTheDisplayAreKept)
{
    openPanel();
    Maplet* maplet = mapPanel->maplet;
    config.maplet = maplet;
    maplet->setListener(&config, true);
    maplet->setMetricDisplay(false);
    EXPECT_EQ(unit(), "miles");
    EXPECT_EQ(config.getScaleUnit(), 2);
    maplet->setMetricDisplay(true);
    EXPECT_EQ(unit(), "meters");
    EXPECT_TRUE(maplet->isMetricDisplay());
    maplet->setListener(&config, false);
}

} // namespace
