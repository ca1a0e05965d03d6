// The handset's description file: its entries in order and the value of one key.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fs/DeviceDescription.h"
#include "support/DeviceRootScope.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entriesOf(const std::string& path)
{
    Entries seen;
    plat::forEachDescriptionEntry(path, [&](const std::string& key, const std::string& value) {
        seen.emplace_back(key, value);
    });
    return seen;
}

TEST(DeviceDescriptionTest, EntriesComeTrimmedInFileOrderWithoutCommentsOrBareLines)
{
    DeviceRootScope root;
    const std::string path = root.write("device.ini",
                                        "# screen = none\r\n"
                                        "  screenWidth =  240 \r\n"
                                        "no separator here\n"
                                        "\n"
                                        "\t# indented = comment\n"
                                        "url=http://a/b?c=d\n"
                                        "empty=\n"
                                        "screenWidth=320");
    const Entries expected = {{"screenWidth", "240"}, {"url", "http://a/b?c=d"}, {"empty", ""}, {"screenWidth", "320"}};
    EXPECT_EQ(expected, entriesOf(path));
    EXPECT_TRUE(entriesOf(root.file("missing.ini")).empty());
}

TEST(DeviceDescriptionTest, AKeyGivesItsLastValueOrTheFallback)
{
    DeviceRootScope root;
    EXPECT_EQ("up", plat::deviceDescriptionValue("dataConnection", "up"));
    root.write("device.ini", "dataConnection = down\nother=1\ndataConnection=slow\n");
    EXPECT_EQ("slow", plat::deviceDescriptionValue("dataConnection", "up"));
    EXPECT_EQ("x", plat::deviceDescriptionValue("missing", "x"));
}

}  // namespace
