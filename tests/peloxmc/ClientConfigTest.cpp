// The client's own settings file: every key through a save and a load, the value tables, the lists of what the
// installation offers and the search for the GPS receiver's port.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mbase/SettingsFile.h"
#include "mbase/System.h"
#include "mutil/ListenerSupport.h"
#include "peloxmc/ClientConfig.h"
#include "support/ByteStrings.h"
#include "support/FileModes.h"
#include "support/FileSizeLimit.h"
#include "support/LoggedRuntimeTest.h"

namespace {

// Exercises ClientConfig through its setters, its files and its property table. A test usually
// fills one config, saves it under a root folder and loads the text into a second, fresh config,
// so that nothing remembered in the first can hide a loss in the file. Other tests put raw text
// straight into the settings to reach values the setters refuse. The GPS tests share the rule that
// a port is kept as a bare decimal number, whether it comes from a setter, a notification or the
// registry, and the registry search runs as a table of parameterised cases.
class ClientConfigTest : public LoggedRuntimeTest {
protected:
    // The bare name config.txt resolves against the user directory set here, so it appears as
    // usr/config.txt below the root. Writing .keep makes sure that folder exists before the first
    // save.
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        System::setUserDirectory(String(u"\\usr\\"));
        root.write("usr/.keep", "");
    }
    static std::string value(ClientConfig& config, const char* key)
    {
        const String* v = config.settings.getProperty(String(key));
        return v ? narrow(*v) : "<none>";
    }
};

// A source that answers a chosen class id, as the serial GPS receiver does.
class FakeSource : public ListenerSupport {
public:
    explicit FakeSource(int id) : id(id) {}
    // Matches the one id given at construction, so the same class can play both the receiver and a
    // foreign source.
    bool instanceof(int classId) const override { return classId == id; }
    int id;
};

TEST_F(ClientConfigTest, EveryKeySurvivesSaveAndLoad)
{
    ClientConfig config;
    config.setMapRegion(String(u"de"));
    config.setLang(String(u"EN"));
    config.setCountry(String(u"AT"));
    config.setTerm(String(u"yes"));
    config.setScaleUnit(2);
    config.setTilingState(ClientConfig::TILING_ONLY);
    // Zero differs from the default, which is on, so a lost entry would show after loading.
    config.setDataCounterActivated(0);
    config.setRoutingOption(String(u"fastest=1 short"));
    // The value itself contains an equals sign: the loader must split the line at the first one
    // and keep the rest as text.
    config.setHideLayers(String(u"3|19|=x"));
    config.setGpsPort(String(u"COM6:"));
    ASSERT_TRUE(config.save(String(u"config.txt")));

    struct stat st {};
    ASSERT_EQ(stat(root.file("usr/config.txt").c_str(), &st), 0);
    // The saved file is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No text may remain under the temporary name once the save has succeeded.
    EXPECT_TRUE(root.read("usr/config.txt.tmp").empty());

    ClientConfig loaded;
    ASSERT_TRUE(loaded.load(String(u"config.txt")));
    for (const char* key : {"mapregion", "lang", "country", "term", "scaleunit", "tilingstate",
                            "dataCounterActivated", "routingoption", "hidelayers", "gpscnf"})
        EXPECT_EQ(value(loaded, key), value(config, key)) << key;
    EXPECT_EQ(value(loaded, "hidelayers"), "3|19|=x");
    EXPECT_EQ(loaded.getScaleUnit(), 2);
    EXPECT_EQ(loaded.getTilingState(), ClientConfig::TILING_ONLY);
    EXPECT_FALSE(loaded.getDataCounterActivated());
    EXPECT_EQ(narrow(*loaded.readGpsComPort()), "6");
}

// This config never loads the old file, so its save must write its own entries and not merge them:
// the key old disappears.
TEST_F(ClientConfigTest, SavingReplacesTheWholeOldFile)
{
    root.write("usr/config.txt", "lang=DE\nold=1\n");
    ClientConfig config;
    config.setLang(String(u"EN"));
    ASSERT_TRUE(config.save(String(u"config.txt")));
    ClientConfig loaded;
    ASSERT_TRUE(loaded.load(String(u"config.txt")));
    EXPECT_EQ(value(loaded, "lang"), "EN");
    EXPECT_EQ(value(loaded, "old"), "<none>");
}

// Loading merges into what the config already holds. A failed load changes nothing, and a later
// good one adds lang while mapregion, absent from the file, stays at.
TEST_F(ClientConfigTest, LoadKeepsEntriesTheFileLacksAndLogsAMissingFile)
{
    ClientConfig config;
    config.setMapRegion(String(u"at"));
    EXPECT_FALSE(config.load(String(u"config.txt")));
    EXPECT_NE(logText().find("PeloxMobileClient::loadConfigFile(): error loading file config.txt: "),
              std::string::npos);
    EXPECT_EQ(value(config, "mapregion"), "at");

    root.write("usr/config.txt", "lang=FR\n");
    ASSERT_TRUE(config.load(String(u"config.txt")));
    EXPECT_EQ(value(config, "mapregion"), "at");
    EXPECT_EQ(value(config, "lang"), "FR");
}

// A settings file past the bound is no settings file: nothing of it is read, it is kept aside, the defaults go on
// and the next save writes them. One at the bound is read.
TEST_F(ClientConfigTest, AnOversizedFileIsKeptAsideAndTheDefaultsAreSaved)
{
    const std::string head = "lang=FR\nterm=";
    // The padding brings the file exactly to the limit: 13 bytes of head, 262130 letters and the
    // final newline make 262144.
    const std::string atBound = head + std::string(SettingsFile::MAX_BYTES - head.size() - 1, 'y') + "\n";
    root.write("usr/config.txt", atBound);
    ClientConfig read;
    ASSERT_TRUE(read.load(String(u"config.txt")));
    EXPECT_EQ(value(read, "lang"), "FR");

    // One byte more is enough to cross the limit.
    const std::string big = atBound + "x";
    root.write("usr/config.txt", big);
    ClientConfig config;
    config.setMapRegion(String(u"at"));
    EXPECT_FALSE(config.load(String(u"config.txt")));
    EXPECT_NE(logText().find("PeloxMobileClient::loadConfigFile(): error loading file config.txt: settings file larger "
                             "than 262144 bytes, kept aside as config.txt.bad"),
              std::string::npos);
    EXPECT_EQ(value(config, "lang"), "<none>");
    EXPECT_EQ(value(config, "mapregion"), "at");
    EXPECT_EQ(root.read("usr/config.txt.bad"), big);
    // Saving is allowed again here because the user's text survives under the .bad name, unlike
    // with a file that cannot be read.
    ASSERT_TRUE(config.save(String(u"config.txt")));
    ClientConfig again;
    ASSERT_TRUE(again.load(String(u"config.txt")));
    EXPECT_EQ(value(again, "mapregion"), "at");
    EXPECT_EQ(value(again, "lang"), "<none>");
}

TEST_F(ClientConfigTest, AnUnwritableFileIsLoggedAndKeepsTheOldOne)
{
    root.write("usr/config.txt", "lang=DE\n");
    ClientConfig config;
    config.setLang(String(u"EN"));
    // Starts as true so that the check below can pass only through the answer of save.
    bool saved = true;
    {
        // A full disc: nothing new can be written.
        FileSizeLimit full(0);
        saved = config.save(String(u"config.txt"));
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(logText().find("PeloxMobileClient::saveConfigFile(): error writing file config.txt: "),
              std::string::npos);
    // The failed write must not have touched the old file, neither truncating it nor mixing in the
    // new language.
    EXPECT_EQ(root.read("usr/config.txt"), "lang=DE\n");
}

// A settings file that is there but cannot be read is no empty one: the save at the end of the run (or after the
// settings dialog) must leave the user's settings as they were instead of writing the defaults over them.
TEST_F(ClientConfigTest, AFileThatCannotBeReadIsNotReplacedBySaving)
{
    const std::string kept = "lang=DE\nterm=yes\ntilingstate=9\n";
    root.write("usr/config.txt", kept);
    ASSERT_EQ(0, chmod(root.file("usr/config.txt").c_str(), 0));
    // The answer is 1 when both the load and the following save return false. The config changes
    // its unit in between, so the save does have something new to write and must still refuse.
    const int answer = answerObeyingFileModes([] {
        ClientConfig config;
        const bool loaded = config.load(String(u"config.txt"));
        config.setScaleUnit(2);
        return !loaded && !config.save(String(u"config.txt"));
    });
    // The mode is restored before the checks, since the file has to be readable again for its text
    // to be compared.
    ASSERT_EQ(0, chmod(root.file("usr/config.txt").c_str(), 0600));
    EXPECT_EQ(1, answer);
    EXPECT_EQ(kept, root.read("usr/config.txt"));
}

TEST_F(ClientConfigTest, ScaleUnits)
{
    struct Row {
        const char* text;
        int unit;
    };
    // Case is ignored, and unknown or empty text gives 0, the same as a null pointer or a missing
    // entry.
    for (Row row : {Row{"meters", 1}, Row{"Miles", 2}, Row{"MILES", 2}, Row{"feet", 0}, Row{"", 0}}) {
        String text(row.text);
        EXPECT_EQ(ClientConfig::parseScaleUnit(&text), row.unit) << row.text;
    }
    EXPECT_EQ(ClientConfig::parseScaleUnit(nullptr), 0);

    ClientConfig config;
    EXPECT_EQ(config.getScaleUnit(), 0);
    config.setScaleUnit(1);
    EXPECT_EQ(value(config, "scaleunit"), "meters");
    config.setScaleUnit(2);
    EXPECT_EQ(value(config, "scaleunit"), "miles");
    // A number outside the table is ignored and the last valid unit stays.
    config.setScaleUnit(7);
    EXPECT_EQ(value(config, "scaleunit"), "miles");
}

TEST_F(ClientConfigTest, TilingStatesWrittenAndReadBack)
{
    struct Row {
        int state;
        const char* stored;
        int readBack;
    };
    // States go through text, so the number read back can differ from the one set: 8 is stored as
    // only and returns as 9. A mixed value such as 6 matches no mode and falls back to disabled,
    // read as 2.
    const Row rows[] = {{0, "disabled", 2}, {1, "disabled", 2},  {2, "disabled", 2},  {3, "disabled", 2},
                        {4, "offline", 5},  {5, "offline", 5},   {8, "only", 9},      {9, "only", 9},
                        {16, "combined", 17}, {17, "combined", 17}, {6, "disabled", 2}};
    for (const Row& row : rows) {
        ClientConfig config;
        config.setTilingState(row.state);
        EXPECT_EQ(value(config, "tilingstate"), row.stored) << row.state;
        EXPECT_EQ(config.getTilingState(), row.readBack) << row.state;
    }
    struct Read {
        const char* text;
        int state;
    };
    // The reader accepts more than the setter writes: letter case does not matter, and enabled
    // counts as combined, 17. Unknown text gives 2, like a missing entry.
    for (Read read : {Read{"enabled", 17}, Read{"Combined", 17}, Read{"OFFLINE", 5}, Read{"only", 9},
                      Read{"sometimes", 2}}) {
        ClientConfig config;
        config.settings.setProperty(String(u"tilingstate"), String(read.text));
        EXPECT_EQ(config.getTilingState(), read.state) << read.text;
    }
    ClientConfig empty;
    EXPECT_EQ(empty.getTilingState(), 2);
}

TEST_F(ClientConfigTest, DataCounterDefaultsOnAndIsSaved)
{
    ClientConfig config;
    EXPECT_TRUE(config.getDataCounterActivated());
    ASSERT_TRUE(config.save(String(u"config.txt")));
    // The default reaches the file although no setter was called.
    EXPECT_NE(root.read("usr/config.txt").find("dataCounterActivated=1"), std::string::npos);
    // Text that is not a number, or is empty, counts as off, whereas a nonzero number such as 12
    // counts as on.
    for (const char* text : {"0", "x", ""}) {
        config.settings.setProperty(String(u"dataCounterActivated"), String(text));
        EXPECT_FALSE(config.getDataCounterActivated()) << text;
    }
    config.settings.setProperty(String(u"dataCounterActivated"), String(u"12"));
    EXPECT_TRUE(config.getDataCounterActivated());
}

TEST_F(ClientConfigTest, OfferedRegionsCountriesAndLanguages)
{
    String maps(u"at,austria,h1,m1|de,germany,h2,m2");
    String countries(u"ae,Emirates|DE,Germany");
    String langs(u"en,de");
    ClientConfig config;
    EXPECT_FALSE(config.isRegionAvailable(String(u"de")));
    config.setMapList(&maps);
    config.setCountryList(&countries);
    config.setLanguageList(&langs);
    // A null list must leave the earlier one in force, otherwise the region checks below would
    // fail.
    config.setMapList(nullptr);
    struct Row {
        const char* name;
        bool region;
        bool country;
        bool lang;
    };
    // Names match the whole first field of a list entry, ignoring case. So DE finds de,germany,
    // but the fragment d, the display name germany and the empty name find nothing.
    const Row rows[] = {{"DE", true, true, true}, {"at", true, false, false}, {"ae", false, true, false},
                        {"EN", false, false, true}, {"d", false, false, false}, {"germany", false, false, false},
                        {"", false, false, false}};
    for (const Row& row : rows) {
        String name(row.name);
        EXPECT_EQ(config.isRegionAvailable(name), row.region) << row.name;
        EXPECT_EQ(config.isCountryAvailable(name), row.country) << row.name;
        EXPECT_EQ(config.isLangAvailable(name), row.lang) << row.name;
    }
}

TEST_F(ClientConfigTest, GpsPortNamesKeepOnlyTheDecimalNumber)
{
    struct Row {
        const char* name;
        const char* kept;
    };
    // Accepted are a bare number or COM, digits and a colon. COM7 without its colon is refused, as
    // are another prefix, the overlong 1234, a negative number and anything with a path in it; a
    // refused name stores nothing.
    const Row rows[] = {{"COM7:", "7"},       {"7", "7"},        {"COM7", "<none>"},           {"COM4:", "4"},      {"COM12:", "12"},
                        {"BSP5:", "<none>"},  {"COM1\\..\\x:", "<none>"}, {"COM:", "<none>"}, {"1234", "<none>"},
                        {"-1", "<none>"}};
    for (const Row& row : rows) {
        ClientConfig config;
        config.setGpsPort(String(row.name));
        EXPECT_EQ(value(config, "gpscnf"), row.kept) << row.name;
    }
}

TEST_F(ClientConfigTest, ThePortFoundByTheReceiverIsKeptWhenItIsANumber)
{
    ClientConfig config;
    FakeSource gps(OID_COMMGPSPROVIDER);
    FakeSource other(256);
    String port(u"5");
    String bad(u"5:x");
    // The sender's class is checked first: a valid port from another source is not stored.
    EXPECT_EQ(config.notification(&other, 21, reinterpret_cast<MWORD>(&port), 0, 0, 0, 0), 0);
    EXPECT_EQ(value(config, "gpscnf"), "<none>");
    config.notification(&gps, 21, reinterpret_cast<MWORD>(&bad), 0, 0, 0, 0);
    EXPECT_EQ(value(config, "gpscnf"), "<none>");
    // A notification without a port must be survived and ignored before the good one arrives.
    config.notification(&gps, 21, 0, 0, 0, 0, 0);
    config.notification(&gps, 21, reinterpret_cast<MWORD>(&port), 0, 0, 0, 0);
    EXPECT_EQ(value(config, "gpscnf"), "5");
}

// One search: configured is the stored port, null for no entry; hive is the registry text, with
// tabs between its fields; found is expected both as the result and as the entry kept afterwards.
struct RegistryCase {
    const char* name;
    const char* configured;
    const char* hive;
    const char* found;
};

// Ends in a backslash so that a subkey can follow the @ directly.
const char* const DRIVER = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\GPS Intermediate Driver\\";

class GpsRegistryTest : public ClientConfigTest, public ::testing::WithParamInterface<RegistryCase> {};

TEST_P(GpsRegistryTest, PortSearch)
{
    const RegistryCase& c = GetParam();
    std::string hive;
    std::string lines(c.hive);
    // "@" in the table stands for the driver's registry key.
    for (char ch : lines)
        hive += ch == '@' ? std::string(DRIVER) : std::string(1, ch);
    root.write("registry.txt", hive);
    ClientConfig config;
    // Set directly, since setGpsPort would refuse values such as -1 and x that these cases need.
    if (c.configured)
        config.settings.setProperty(String(u"gpscnf"), String(c.configured));
    const String* port = config.readGpsComPort();
    EXPECT_EQ(port ? narrow(*port) : "<none>", c.found);
    // A port found by the search is also stored, so the next read finds it configured.
    EXPECT_EQ(value(config, "gpscnf"), c.found);
}

// The rows cover the places searched. An ActiveDevice with prefix COM and index 8 gives 8, while
// prefix BTH gives nothing. CurrentDriver names Sirf, whose own subkey then yields COM11: and so
// 11. If the search finds nothing, even an unusable old entry such as x stays.
const RegistryCase registryCases[] = {
    {"configured_wins", "2", "@Multiplexer\tDriverInterface\t1\tCOM3:\n", "2"},
    {"negative_searches_driver_interface", "-1", "@Multiplexer\tDriverInterface\t1\tCOM3:\n", "3"},
    {"active_device_index", nullptr, "@Multiplexer\\ActiveDevice\tPrefix\t1\tCOM\n"
                                     "@Multiplexer\\ActiveDevice\tIndex\t4\t8\n", "8"},
    {"active_device_other_prefix", nullptr, "@Multiplexer\\ActiveDevice\tPrefix\t1\tBTH\n"
                                            "@Multiplexer\\ActiveDevice\tIndex\t4\t8\n", "<none>"},
    {"current_driver_comm_port", nullptr, "@Drivers\tCurrentDriver\t1\tSirf\n"
                                          "@Drivers\\Sirf\tCommPort\t1\tCOM11:\n", "11"},
    {"nothing_found_keeps_old", "x", "", "x"},
    {"path_in_registry_refused", nullptr, "@Multiplexer\tDriverInterface\t1\tCOM..\\..\\disk:\n", "<none>"},
};

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registry, GpsRegistryTest, ::testing::ValuesIn(registryCases),
                         [](const ::testing::TestParamInfo<RegistryCase>& info) { return info.param.name; });

} // namespace
