// test-labels: threads
// Symbol items of found places: their strip and cell from the symbol number, the strip's name from the application
// parameters, the background load through the root map panel's resource cache and the used part of the cell.
#include <fstream>
#include <iterator>
#include <string>

#include "mutil/MImageLib.h"
#include "peloxmc/MMCLocation.h"
#include "support/ByteStrings.h"
#include "support/MapletPanelFixture.h"

namespace {

class MMCLocationTest : public MapletPanelFixture {
protected:
    void SetUp() override
    {
        MapletPanelFixture::SetUp();
        for (const char* strip : {"symNT0.gif", "symNT1.gif"})
            root.write(std::string("app/resUnified/") + strip, symbolStrip(strip));
    }
    // The map panel stands at the root of the widget tree, as the client's main map panel does.
    void openMapRoot()
    {
        openPanel();
        panel->lock();
        panel->root = mapPanel;
        panel->unlock();
    }
    void TearDown() override
    {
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
    // Asks the item again until its strip has arrived.
    bool loaded(MMCLocation& item)
    {
        return within5s([&] {
            pump();
            return item.getImage() != nullptr;
        });
    }
};

TEST(MMCLocation, NewItemIsEmpty)
{
    MMCLocation item;
    EXPECT_TRUE(item.instanceof(OID_MMCSYMBOLIMAGE));
    EXPECT_EQ(item.symbol, 0);
    EXPECT_EQ(item.image, nullptr);
    EXPECT_EQ(item.owner, nullptr);
    EXPECT_EQ(item.resourceName.length(), 0);
    EXPECT_FALSE(item.pending);
    EXPECT_TRUE(item.isEmpty());
}

// Without a skin panel the default names hold and nothing can be loaded.
TEST(MMCLocation, NamesTheStripWithoutOwner)
{
    MMCLocation item;
    item.init(nullptr, 37);
    EXPECT_EQ(item.symbol, 37);
    EXPECT_EQ(narrow(item.resourceName), "resUnified\\symNT3");
    EXPECT_EQ(item.getImage(), nullptr);
}

// An answer set the symbol: a table that initialises the item with -1 keeps it.
TEST(MMCLocation, NegativeSymbolKeepsTheNumberSetBefore)
{
    MMCLocation item;
    item.symbol = 19;
    item.init(nullptr, -1);
    EXPECT_EQ(item.symbol, 19);
    EXPECT_EQ(narrow(item.resourceName), "resUnified\\symNT1");
}

// An item whose answer had no symbol names no strip and asks for none.
TEST(MMCLocation, NoSymbolNamesNoStrip)
{
    MMCLocation item;
    item.symbol = -1;
    item.init(nullptr, -1);
    EXPECT_EQ(item.resourceName.length(), 0);
    EXPECT_EQ(item.getImage(), nullptr);
    EXPECT_TRUE(item.isEmpty());
}

struct StripCase {
    const char* name;
    int symbol;
    int x;
    int width;
};

// The test strips: ten 10-pixel cells, cell k used k + 1 pixels wide and 5 high.
const StripCase stripCases[] = {
    {"symbol_0_strip_0_cell_0", 0, 0, 1},
    {"symbol_19_strip_1_cell_9", 19, 90, 10},
    {"symbol_4_strip_0_cell_4", 4, 40, 5},
};

class MMCLocationStrips : public MMCLocationTest, public testing::WithParamInterface<StripCase> {};

TEST_P(MMCLocationStrips, LoadsTheUsedPartOfTheCell)
{
    const StripCase& c = GetParam();
    openMapRoot();
    MMCLocation item;
    item.init(panel, c.symbol);
    ASSERT_TRUE(loaded(item));
    EXPECT_EQ(item.image->cellWidth, 10);
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, 0);
    EXPECT_EQ(item.width, c.width);
    EXPECT_EQ(item.height, 5);
}

INSTANTIATE_TEST_SUITE_P(Table, MMCLocationStrips, testing::ValuesIn(stripCases),
                         [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

TEST_F(MMCLocationTest, ParametersNameTheStrip)
{
    openApp();
    setParameter(u"res", u"resOther");
    setParameter(u"psym", u"symX");
    openMapRoot();
    MMCLocation item;
    item.init(panel, 12);
    EXPECT_EQ(narrow(item.resourceName), "resOther\\symX1");
    // No such strip: once the resource cache has noted the failure (under its key: "#PT", the name, no suffix,
    // no variant, 0) the item still holds none.
    const String key(u"#PTresOther\\symX100");
    EXPECT_TRUE(within5s([&] {
        app->resourceLock.lock();
        const Object* entry = app->resources.get(&key);
        const bool failed = entry && entry->instanceof(OID_STRING);
        app->resourceLock.unlock();
        return failed;
    }));
    EXPECT_EQ(item.getImage(), nullptr);
    EXPECT_TRUE(item.isEmpty());
}

TEST_F(MMCLocationTest, ItemsOfOneStripShareIt)
{
    openMapRoot();
    MMCLocation first, second;
    first.init(panel, 13);
    second.init(panel, 17);
    ASSERT_TRUE(loaded(first));
    ASSERT_TRUE(loaded(second));
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(first.x, 30);
    EXPECT_EQ(second.x, 70);
}

// The root of the widget tree is no map panel: there is no resource cache to ask.
TEST_F(MMCLocationTest, NothingLoadsWithoutRootMapPanel)
{
    openPanel();
    MMCLocation item;
    item.init(panel, 3);
    EXPECT_EQ(narrow(item.resourceName), "resUnified\\symNT0");
    EXPECT_EQ(item.getImage(), nullptr);
    EXPECT_TRUE(item.isEmpty());
}

}  // namespace
