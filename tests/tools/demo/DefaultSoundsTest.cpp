// The sounds of the data set the build made: every sound the guidance and the map play is there, and each file read
// back is one the player takes, as made (16-bit mono PCM at 22050 a second), and lasts a moment, not minutes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/phone/WaveFile.h"

namespace {

const std::string kSoundFolder = std::string(OSTREL_BINARY_DIR) + "/data/default/Sound/";

// The names in scripts/sounds.txt, the list the data set is made from.
std::set<std::string> listedSounds()
{
    std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/scripts/sounds.txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            names.insert(line.substr(0, line.find('\t')));
    return names;
}

}  // namespace

TEST(DefaultSounds, EverySoundPlayedIsListed)
{
    // The guidance's prompts, its start, end, recalculation and arrival sounds, and the map's zoom and move sounds.
    const char* const played[] = {
        "nav_started", "nav_ended", "route_recalc", "arrive_dest", "follow_road", "u_turn",   "join_now",
        "join_200",    "join_500",  "leave_now",    "leave_200",   "leave_500",   "leave_1k", "leave_2k",
        "leave_3k",    "leave_5k",  "now_right",    "now_left",    "200_right",   "200_left", "500_right",
        "500_left",    "zoomin",    "zoomout",      "move",
    };
    const std::set<std::string> listed = listedSounds();
    for (const char* name : played)
        EXPECT_EQ(1u, listed.count(name)) << name;
    EXPECT_EQ(std::size(played), listed.size()) << "no sound that nothing plays";
}

TEST(DefaultSounds, EveryMadeFileIsOneThePlayerTakes)
{
    const std::set<std::string> listed = listedSounds();
    ASSERT_FALSE(listed.empty());
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        plat::WaveFormat format;
        ASSERT_TRUE(plat::WaveFile::parseFile(kSoundFolder + name + ".wav", format));
        EXPECT_EQ(1, format.channels);
        EXPECT_EQ(16, format.bitsPerSample);
        EXPECT_EQ(22050, format.samplesPerSecond);
        const double seconds = double(format.dataBytes) / (2.0 * format.samplesPerSecond);
        EXPECT_GE(seconds, 0.03);
        EXPECT_LE(seconds, 4.0);
    }
}
