// The dynamic map settings line read by position: every field in its place even next to empty ones, lines that
// stop early, the layer cap and the refused update intervals.
#include "support/LoggedRuntimeTest.h"

#include <string>
#include <vector>

#include "mbase/String.h"
#include "peloxmc/MDMMSettingParser.h"

namespace {

// Feeds settings lines to MDMMSettingParser and compares the public fields it leaves behind with
// the expected values. The return value of parse tells whether a line was accepted; the complaints
// are read from the log text collected by the base fixture. Each test uses one parser for several
// lines in a row, so a value left over from the line before shows up as a mismatch.
class MDMMSettingParserTest : public LoggedRuntimeTest {};

std::u16string text(const String& s) { return std::u16string(s.c_str(), s.length()); }
std::string ascii(const char16_t* s) { return std::string(s, s + std::char_traits<char16_t>::length(s)); }

TEST_F(MDMMSettingParserTest, EachLineIsReadIntoItsFieldsByPosition)
{
    // The first field "node", in either spelling used here, comes back as an empty node name,
    // while "Traffic" is kept. Only 1 switches a flag on: the 2s of "n|m|0|2|2|2|599" read as
    // false. A mode that is no number, "x", reads as 0.
    const struct Row {
        const char16_t* line;
        const char16_t* node;
        const char16_t* map;
        int mode;
        bool enabled, visible, second;
        int interval;
        std::vector<int> layers;
    } rows[] = {
        {u"node|traffic|0|1|1|0|0|5|7", u"", u"traffic", 0, true, true, false, 0, {5, 7}},
        {u"Traffic|jams|1|0|1|1|30|12", u"Traffic", u"jams", 1, false, true, true, 30, {12}},
        {u"NoDe|x", u"", u"x", 0, false, false, false, 0, {}},
        // An empty field keeps its own field's cleared value and moves none of the others.
        {u"Weather||2|1||1|45|3||4", u"Weather", u"", 2, true, false, true, 45, {3, 4}},
        {u"n|m|0|2|2|2|599", u"n", u"m", 0, false, false, false, 599, {}},
        {u"", u"", u"", 0, false, false, false, 0, {}},
        {u"n|m|x|1", u"n", u"m", 0, true, false, false, 0, {}},
    };
    MDMMSettingParser p;
    for (const Row& row : rows) {
        SCOPED_TRACE(ascii(row.line));
        ASSERT_TRUE(p.parse(String(row.line)));
        EXPECT_EQ(std::u16string(row.node), text(p.nodeName));
        EXPECT_EQ(std::u16string(row.map), text(p.mapName));
        EXPECT_EQ(row.mode, p.nameMode);
        EXPECT_EQ(row.enabled, p.enabled);
        EXPECT_EQ(row.visible, p.layersVisible);
        EXPECT_EQ(row.second, p.secondFlag);
        EXPECT_EQ(row.interval, p.updateInterval);
        // Only the first layerCount elements of layerIds belong to the line, so the comparison
        // stops there.
        EXPECT_EQ(row.layers, std::vector<int>(p.layerIds, p.layerIds + p.layerCount));
    }
}

TEST_F(MDMMSettingParserTest, AnUpdateIntervalOf600SecondsOrMoreRefusesTheLine)
{
    MDMMSettingParser p;
    for (const char16_t* line : {u"n|m|0|1|1|0|600|5", u"n|m|0|1|1|0|86400"}) {
        EXPECT_FALSE(p.parse(String(line)));
        EXPECT_EQ(0, p.layerCount);
        // The name stands before the interval in the line, yet a refusal leaves it empty.
        EXPECT_EQ(0, p.mapName.length());
    }
    EXPECT_NE(std::string::npos, logText().find("MDMMSettingParser refuses update interval 600 (below 600 s): n|m|0|1|1|0|600|5"))
        << logText();
}

TEST_F(MDMMSettingParserTest, LayersAfterTheHundredthAreLoggedAndSkipped)
{
    // Seven fields come before the layers, so the ids 1 to 102 land at index id - 1, and 101 and
    // 102 find no room.
    String line(u"n|m|0|1|1|0|0");
    for (int i = 1; i <= 102; i++)
        line.append(u"|").append(i);
    MDMMSettingParser p;
    ASSERT_TRUE(p.parse(line));
    ASSERT_EQ(100, p.layerCount);
    EXPECT_EQ(1, p.layerIds[0]);
    EXPECT_EQ(100, p.layerIds[99]);
    std::string log = logText();
    size_t first = log.find("MDMMSettingParser supports 100Layer");
    ASSERT_NE(std::string::npos, first);
    // Searching on from first + 1 demands a second message, as two layers are skipped.
    EXPECT_NE(std::string::npos, log.find("MDMMSettingParser supports 100Layer", first + 1));
    // A line after it starts from a cleared record.
    ASSERT_TRUE(p.parse(String(u"a|b")));
    EXPECT_EQ(0, p.layerCount);
}

}  // namespace
