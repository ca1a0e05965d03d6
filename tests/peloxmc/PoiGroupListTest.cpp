// The groups of points of interest: the skin's definition read into groups, the hidden groups kept in "hidelayers"
// and read back, and the layer switches sent through the map command API (envelopes as its listener gets them).
#include "peloxmc/PoiGroupList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mutil/Listener.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/PoiGroup.h"
#include "peloxmrc/PeloxMLC.h"
#include "protocol/MGeneric.h"
#include "support/ByteStrings.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Keeps the envelopes the command API hands it.
class Keeper : public Listener {
public:
    int notification(ListenerSupport*, MWORD, MWORD w2, MWORD, MWORD, MWORD, MWORD) override
    {
        envelopes.emplace_back(reinterpret_cast<MGeneric*>(w2));
        return 0;
    }
    // Each layer switch as "<control>:<id>,<id>...:<layer-set flag>".
    std::vector<std::string> switches()
    {
        std::vector<std::string> out;
        for (const auto& envelope : envelopes) {
            MGeneric* command = envelope->getMGENERIC(3);
            std::string line = narrow(String(command->getSTRING(0))) + ":";
            for (int e = 0; e < command->getARRLength(1); ++e)
                line += (e ? "," : "") + narrow(String(command->getARRSTRING(1, e)));
            out.push_back(line + ":" + std::to_string(command->getINT(2)));
        }
        return out;
    }
    std::vector<std::unique_ptr<MGeneric>> envelopes;
};

std::vector<std::string> texts(const Vector& v)
{
    std::vector<std::string> out;
    for (int i = 0; i < v.size(); ++i)
        out.push_back(narrow(*static_cast<String*>(v.elementAt(i))));
    return out;
}

std::vector<bool> shown(const PoiGroupList& list)
{
    std::vector<bool> out;
    for (int i = 0; i < list.size(); ++i)
        out.push_back(list.groupAt(i)->shown);
    return out;
}

const char16_t* const GROUPS = u" Food , eat, 12-34-56 , 9, 19 |Fuel,x,7,39\t|  \t |Shop,,88|Foo,y,1-2";

class PoiGroupListTest : public LoggedRuntimeTest {};

TEST_F(PoiGroupListTest, TheDefinitionGivesNamesSymbolsAndLayers)
{
    PoiGroupList list;
    list.parse(String(GROUPS));
    ASSERT_EQ(4, list.size());
    struct Row {
        const char* name;
        const char* second;
        std::vector<std::string> symbols;
        std::vector<std::string> layers;
    };
    // "Shop" has an empty second field, which the tokenizer drops: its symbols take the second place.
    const Row rows[] = {
        {"Food", "eat", {"12", "34", "56"}, {"9", "19"}},
        {"Fuel", "x", {"7"}, {"39"}},
        {"Shop", "88", {}, {}},
        {"Foo", "y", {"1", "2"}, {}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        PoiGroup* g = list.groupAt(i);
        EXPECT_EQ(rows[i].name, narrow(g->name));
        EXPECT_EQ(rows[i].second, narrow(g->second));
        EXPECT_EQ(rows[i].symbols, texts(g->symbolIds));
        EXPECT_EQ(rows[i].layers, texts(g->layerIds));
        EXPECT_TRUE(g->shown);
    }
}

TEST_F(PoiGroupListTest, HiddenGroupsAreKeptAndReadBackExactly)
{
    ClientConfig config;
    PoiGroupList list;
    list.parse(String(GROUPS));
    list.groupAt(0)->shown = false;
    list.groupAt(2)->shown = false;
    list.applySelection(config, nullptr);
    ASSERT_NE(nullptr, config.getHideLayers());
    EXPECT_EQ(",Food,Shop", narrow(*config.getHideLayers()));

    // Read back into fresh groups: exactly these two are off ("Foo" is not "Food").
    PoiGroupList again;
    again.parse(String(GROUPS));
    again.loadSelection(config);
    EXPECT_EQ((std::vector<bool>{false, true, false, true}), shown(again));
    // Reading again after all were shown switches them all on.
    again.groupAt(1)->shown = false;
    config.setHideLayers(String());
    again.loadSelection(config);
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), shown(again));
}

TEST_F(PoiGroupListTest, TheLayersOfHiddenGroupsAreDisabledThenThoseOfShownOnesEnabled)
{
    struct Row {
        const char* name;
        std::vector<int> hidden;
        std::vector<std::string> switches;
        const char* stored;
    };
    const Row rows[] = {
        {"one hidden", {0}, {"DISABLE:9,19:0", "ENABLE:39:0"}, ",Food"},
        {"none hidden", {}, {"ENABLE:9,19,39:0"}, ""},
        {"all with layers hidden", {0, 1}, {"DISABLE:9,19,39:0"}, ",Food,Fuel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientConfig config;
        PoiGroupList list;
        list.parse(String(GROUPS));
        for (int i : row.hidden)
            list.groupAt(i)->shown = false;
        PeloxMLC commands(nullptr);
        Keeper keeper;
        commands.setListener(&keeper, true);
        list.applySelection(config, &commands);
        commands.setListener(&keeper, false);
        EXPECT_EQ(row.switches, keeper.switches());
        EXPECT_EQ(row.stored, narrow(*config.getHideLayers()));
    }
}

} // namespace
