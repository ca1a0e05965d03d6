// test-timeout: 600
// test-shards: 3
// The client application's start-up on the default data set (made by scripts/make-default-data.sh): the settings
// in their order and their effects, each missing required one ending start-up through the error frame, the
// dictionary, the installation id, stale map stores and the restart.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "mbase/System.h"
#include "mutil/UtilContext.h"
#include "mwt/MWTPackage.h"
#include "peloxmc/DictionaryProperties.h"
#include "peloxmc/PeloxMobileClient.h"
#include "platform/fs/DevicePath.h"
#include "platform/os/Module.h"
#include "platform/os/Process.h"
#include "support/ByteStrings.h"
#include "support/DefaultDataSet.h"
#include "support/PythonBytes.h"
#include "support/Text16.h"
#include "support/ToolkitRuntime.h"

namespace {

// The program folder relative to the test's device root, with forward slashes for the host's file
// calls. SetUp names the same folder as a device path with backslashes; the two must agree, or the
// client looks in another place than the tests write to.
const char* const APP = "Program Files/Ostrel";

// A test first lays out its files with dataSet() and write(), then calls start(), because init
// reads them. The fixture owns the application in app and deletes it in TearDown.
class PeloxMobileClientTest : public ToolkitRuntimeTest {
protected:
    void SetUp() override
    {
        ToolkitRuntimeTest::SetUp();
        System::setAppDirectory(String(u"\\Program Files\\Ostrel\\"));
        System::setUserDirectory(String(u"\\Program Files\\Ostrel\\usrZov\\"));
        // The host's locale variables are taken away so that the machine running the tests has no
        // say in the language chosen. Each value is copied before unsetenv, since getenv's pointer
        // need not stay valid after it; an unset variable is kept as an empty string.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            savedLocale.push_back(v ? v : "");
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        // The application goes before the base TearDown, so that it is destroyed while the toolkit
        // is still set up. It is null when a test never started one, and deleting null does
        // nothing.
        delete app;
        app = nullptr;
        // The names stand in the same order as in SetUp, as savedLocale is matched to them by
        // index. A variable that was unset or empty before the test stays unset.
        const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        for (int i = 0; i < 3; ++i)
            if (!savedLocale[i].empty())
                setenv(names[i], savedLocale[i].c_str(), 1);
        // Recording of process starts is switched on outside this object, so it is reset here;
        // otherwise one test's setting would carry over to the next in the same process.
        plat::setProcessStartsRecordedOnly(false);
        plat::clearRecordedProcessStarts();
        ToolkitRuntimeTest::TearDown();
    }
    void startPackages() override
    {
        // The base packages start first, then the utility context, then the window toolkit.
        // stopPackages undoes these steps in exactly the reverse order, so a package added here
        // belongs there too, at the mirrored place.
        ToolkitRuntimeTest::startPackages();
        UtilContext::create();
        MWTPackage::init();
    }
    void stopPackages() override
    {
        MWTPackage::deinit();
        UtilContext::destroy();
        ToolkitRuntimeTest::stopPackages();
    }

    // Writes the default data set with the script's options into the program folder.
    void dataSet(const std::string& options = "")
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then runs on with
        // an incomplete data set; the first failure reported is the one to look at.
        ASSERT_TRUE(copyDefaultDataSet(root.file(APP), options)) << options;
    }
    std::string file(const std::string& name) { return std::string(APP) + "/" + name; }
    void write(const std::string& name, const std::string& bytes) { root.write(file(name), bytes); }
    std::string read(const std::string& name) { return root.read(file(name)); }

    // A new application with start parameters "key=value" (each on its own) and the plain resource files unless
    // zipped; answers init's result.
    bool start(std::initializer_list<const char*> parameters = {}, int dpi = 192, bool zipped = false,
               const char* password = "UNZIPPEDRES")
    {
        // Overwrites app without deleting the old application, so a test that starts a second time
        // must delete it and set it to null first. The default of 192 dots per inch lies above the
        // limit of 190, so tests get the high resolution resources unless they ask otherwise.
        app = new PeloxMobileClient;
        app->parameters = new Properties;
        if (!zipped)
            app->parameters->setProperty(String(u"UNZIPPEDRES"), String(u"1"));
        for (const char* p : parameters) {
            std::string text(p);
            // Splits at the first equals sign, so "DPI=96" sets DPI to 96 and a value may itself
            // contain one. The sign is required: without it eq is npos, eq + 1 wraps to 0, and the
            // whole text would become both key and value.
            size_t eq = text.find('=');
            app->parameters->setProperty(String(text.substr(0, eq).c_str()), String(text.substr(eq + 1).c_str()));
        }
        String archive(u"Ostrel_resPPC.dll");
        String secret(password);
        return app->init(false, "peloxmc", String(u"peloxmc"), dpi, &archive, &secret);
    }
    std::string param(const char* key)
    {
        const String* v = app->getParameter(String(key), nullptr);
        return v ? narrow(*v) : "<none>";
    }
    static std::string text(const String* s) { return s ? narrow(*s) : "<none>"; }
    std::u16string word(const char* key)
    {
        // Two different marks tell a dictionary that was not loaded from a key it lacks. The text
        // stays UTF-16, so that translations beyond ASCII can be compared.
        if (!app->dictionary)
            return u"<no dictionary>";
        const String* v = app->dictionary->getProperty(String(key));
        return v ? chars16(*v) : u"<none>";
    }

    PeloxMobileClient* app = nullptr;
    std::vector<std::string> savedLocale;
};

TEST_F(PeloxMobileClientTest, StartsOnTheDefaultDataSet)
{
    dataSet();
    ASSERT_TRUE(start());
    // 192 is above the high resolution limit, which is why the resource and skin folders below end
    // in ".high".
    EXPECT_EQ(app->screenResolution, 192);
    EXPECT_EQ(param("mapregion"), "demo");
    EXPECT_EQ(param("mapininame"), "demo");
    EXPECT_EQ(param("host"), "127.0.0.1");
    EXPECT_EQ(param("mid"), "demo");
    EXPECT_EQ(param("map"), "demo_town");
    EXPECT_EQ(param("res"), "res.high");
    EXPECT_EQ(param("skin"), "default.high");
    EXPECT_EQ(text(app->config.getTerm()), "yes");
    EXPECT_EQ(text(app->config.getLang()), "EN");
    EXPECT_EQ(text(app->config.getCountry()), "ae");
    // The unit is kept as a number: 1 for meters and 2 for miles, as the tests that set the unit
    // by name show.
    EXPECT_EQ(app->config.getScaleUnit(), 1);
    // The region is asked for in capitals although the parameter above reads "demo", so this also
    // checks that the spelling's case does not matter.
    EXPECT_TRUE(app->config.isRegionAvailable(String(u"DEMO")));
    // English texts, and the names of the kinds of places that the search nearby offers, by their layer ids.
    EXPECT_EQ(word("BTN_CANCEL"), u"Cancel");
    // The caller owns a dictionary loaded this way and deletes it below; the text found in it is
    // therefore compared before the delete.
    DictionaryProperties* layers = app->loadDictionary(String(u"Pelox_Mobile_Layer_Name_Dictionary"), nullptr);
    ASSERT_NE(layers, nullptr);
    const String* restaurants = layers->getProperty(String(u"71"));
    ASSERT_NE(restaurants, nullptr);
    EXPECT_EQ(chars16(*restaurants), u"Restaurants");
    delete layers;
    EXPECT_EQ(app->errorFrame, nullptr);
    // The interface language is the main panel's to set.
    EXPECT_EQ(app->getLanguage().length(), 0);
    app->setLanguage(String(u"en"));
    EXPECT_EQ(narrow(app->getLanguage()), "en");
    EXPECT_NE(logText().find("Use unzipped resources"), std::string::npos);
    EXPECT_NE(logText().find("osLang = "), std::string::npos);
}

TEST_F(PeloxMobileClientTest, HighResolutionAbove190DotsPerInch)
{
    dataSet();
    struct Row {
        int dpi;
        const char* dpiParameter;
        const char* res;
    };
    // The limit is exclusive: 190 still takes "res", 191 takes "res.high". The last two rows show
    // that the DPI parameter outweighs the value passed to init: 192 with DPI=96 gives "res", and
    // 96 with DPI=191 gives "res.high".
    for (Row row : {Row{190, nullptr, "res"}, Row{191, nullptr, "res.high"}, Row{192, "DPI=96", "res"},
                    Row{96, "DPI=191", "res.high"}}) {
        // All rows share one data set, so only the application is made anew. On the first pass app
        // is null and the delete does nothing.
        delete app;
        app = nullptr;
        if (row.dpiParameter)
            ASSERT_TRUE(start({row.dpiParameter}, row.dpi));
        else
            ASSERT_TRUE(start({}, row.dpi));
        EXPECT_EQ(param("res"), row.res) << row.dpi;
        EXPECT_EQ(param("skin"), std::string("default") + (std::string(row.res) == "res" ? "" : ".high")) << row.dpi;
    }
}

// One way to spoil a good data set and the log text that must result. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores; logged is searched for as a
// part of the log, not as a whole line.
struct MissingCase {
    const char* name;
    const char* options;
    // A line of the private settings taken out, or a file removed.
    const char* dropLine;
    const char* removeFile;
    const char* logged;
};

class MissingSettingTest : public PeloxMobileClientTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSettingTest, EndsStartUpThroughTheErrorFrame)
{
    const MissingCase& c = GetParam();
    dataSet(c.options);
    if (c.dropLine) {
        std::string prv = read("peloxmc_prv.ini");
        size_t at = prv.find(c.dropLine);
        ASSERT_NE(at, std::string::npos);
        // Erases up to and including the line break, hence the + 1: a match at 40 with its line
        // break at 58 removes 19 characters. Dropping the break as well leaves no empty line
        // behind.
        prv.erase(at, prv.find('\n', at) - at + 1);
        write("peloxmc_prv.ini", prv);
    }
    if (c.removeFile) {
        // Removal must succeed, because a file that was never there would mean that the data set,
        // not this step, caused the failure below.
        ASSERT_EQ(std::remove(root.file(file(c.removeFile)).c_str()), 0);
    }
    // Three things together make up the failure: init answers false, the reason is in the log, and
    // an error frame exists for the user to see.
    EXPECT_FALSE(start());
    EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
    EXPECT_NE(app->errorFrame, nullptr);
}

// The options matter where the spoiled file exists only with them: the second region's settings
// need --second-region and the German dictionary needs --langdir. That dictionary is removed by
// its host path with a slash but logged by its device path with a backslash.
const MissingCase missingCases[] = {
    {"private_settings", "", nullptr, "peloxmc_prv.ini", "peloxmc: Private-Ini-File not found"},
    {"available_languages", "", "availablelangs=", nullptr,
     "peloxmc: availablelang parameter not set in peloxmc_prv.ini"},
    {"available_countries", "", "availablectry=", nullptr,
     "peloxmc: availablectry parameter not set in peloxmc_prv.ini"},
    {"a_region_s_map_settings", "--second-region", nullptr, "peloxmap_second.ini", ": peloxmap_second.ini"},
    {"current_region_unknown", "", "maplist=", nullptr, "peloxmc: Ini-File not found"},
    {"a_dictionary", "--langdir", nullptr, "lang/Pelox_Mobile_Dictionary_DE.csv",
     ": lang\\Pelox_Mobile_Dictionary_DE.csv"},
};

INSTANTIATE_TEST_SUITE_P(Settings, MissingSettingTest, ::testing::ValuesIn(missingCases),
                         [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

TEST_F(PeloxMobileClientTest, ConfigFileValuesBecomeParameters)
{
    // Both options are needed: without them neither the region "second" nor the language DE is
    // offered, and start-up would fall back to the defaults instead of taking the file's values.
    dataSet("--second-region --langdir");
    write("usrZov/config.txt", "term=yes\nmapregion=second\nlang=DE\ncountry=gb\nscaleunit=miles\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(param("mapregion"), "second");
    EXPECT_EQ(param("mapininame"), "second");
    EXPECT_EQ(param("map"), "second_city");
    EXPECT_EQ(param("lang"), "DE");
    EXPECT_EQ(param("country"), "gb");
    EXPECT_EQ(text(app->config.getCountry()), "gb");
    EXPECT_EQ(app->config.getScaleUnit(), 2);
    EXPECT_EQ(word("BTN_CANCEL"), u"Abbrechen");
}

// A map region of the user's file that the installation does not offer (any more) gives way to the default one:
// the start does not fail on it.
TEST_F(PeloxMobileClientTest, AMapRegionNotOfferedFallsBackToTheDefault)
{
    dataSet();
    write("usrZov/config.txt", "term=yes\nmapregion=gone\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(param("mapregion"), "demo");
    EXPECT_EQ(param("mapininame"), "demo");
    EXPECT_EQ(param("map"), "demo_town");
    // The configuration itself must be corrected too, not just the parameters, so that later
    // readers of either see the same region.
    EXPECT_EQ(text(app->config.getMapRegion()), "demo");
    EXPECT_EQ(app->errorFrame, nullptr);
}

// A null locale writes no device settings at all. The expected button text is checked besides the
// language code, since the code alone would not show that the matching dictionary was loaded.
struct LanguageCase {
    const char* name;
    const char* config;
    const char* locale;
    bool useOsLang;
    const char* lang;
    const char16_t* cancel;
};

class LanguageTest : public PeloxMobileClientTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, ChoosesTheOfferedLanguage)
{
    const LanguageCase& c = GetParam();
    dataSet("--langdir");
    write("usrZov/config.txt", c.config);
    if (c.locale)
        root.write("device.ini", std::string("locale=") + c.locale + "\n");
    if (c.useOsLang)
        ASSERT_TRUE(start({"useoslang=1"}));
    else
        ASSERT_TRUE(start());
    EXPECT_EQ(text(app->config.getLang()), c.lang);
    EXPECT_EQ(word("BTN_CANCEL"), c.cancel);
}

// The offered languages are EN and DE. Matching ignores case but keeps the spelling given, so
// "lang=de" stays "de". The device's "de_DE" is cut to "de" and counts only with useoslang=1. A
// language not offered, or a value that looks like a path, ends at EN.
const LanguageCase languageCases[] = {
    {"config_language", "lang=de\n", nullptr, false, "de", u"Abbrechen"},
    {"parameter_language", "term=yes\n", "de_DE", false, "EN", u"Cancel"},
    {"device_language_when_asked", "term=yes\n", "de_DE", true, "de", u"Abbrechen"},
    {"device_language_not_offered", "term=yes\n", "fr_FR", true, "EN", u"Cancel"},
    {"config_language_not_offered", "lang=FR\n", nullptr, false, "EN", u"Cancel"},
    {"config_language_as_a_path", "lang=..\\\\..\\\\x\n", nullptr, false, "EN", u"Cancel"},
};

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::ValuesIn(languageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

TEST_F(PeloxMobileClientTest, CountryAndScaleUnitDefaults)
{
    dataSet();
    std::string prv = read("peloxmc_prv.ini");
    // The 16 is the length of "scaleunit=meters", and the replacement adds a country line as well.
    // If the default data no longer held that text, replace would throw and fail the test rather
    // than let it run on unchanged settings. The capital in "Miles" checks that case is ignored.
    prv.replace(prv.find("scaleunit=meters"), 16, "scaleunit=Miles\ncountry=de");
    write("peloxmc_prv.ini", prv);
    ASSERT_TRUE(start());
    EXPECT_EQ(text(app->config.getCountry()), "de");
    EXPECT_EQ(app->config.getScaleUnit(), 2);
    delete app;
    app = nullptr;
    // A unit of the user's file that reads as none takes the setting's.
    write("usrZov/config.txt", "scaleunit=feet\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(app->config.getScaleUnit(), 2);
    delete app;
    app = nullptr;
    // Now the user's file has usable values, and they win over the private settings: meters over
    // Miles gives 1, and gb over de.
    write("usrZov/config.txt", "scaleunit=meters\ncountry=gb\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(app->config.getScaleUnit(), 1);
    EXPECT_EQ(text(app->config.getCountry()), "gb");
}

TEST_F(PeloxMobileClientTest, DictionaryLanguageCodesShareOnePath)
{
    dataSet("--langdir");
    std::string prv = read("peloxmc_prv.ini");
    prv.replace(prv.find("availablelangs=EN,DE"), 20, "availablelangs=en,de");
    // The language comes from the private settings here, as the user's file is emptied next. The
    // added line relies on the file ending with a line break; otherwise it would run into the last
    // setting.
    write("peloxmc_prv.ini", prv + "lang=de\n");
    write("usrZov/config.txt", "");
    ASSERT_TRUE(start());
    EXPECT_EQ(word("BTN_CANCEL"), u"Abbrechen");
    // The language code is put in capitals to build the file name, so "de" and "DE" lead to the
    // same file. The caller owns the path returned.
    String* path = PeloxMobileClient::dictionaryPath(String(u"lang"), String(u"Base"), String(u"de"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(narrow(*path), "lang\\Base_DE.csv");
    delete path;
    // A code that is empty, too long, or holds a slash, dots or an underscore gives null instead
    // of a path, so such a value cannot lead out of the dictionary folder.
    for (const char* bad : {"", "d/e", "..", "de_DE", "toolongcode"})
        EXPECT_EQ(PeloxMobileClient::dictionaryPath(String(u"lang"), String(u"Base"), String(bad)), nullptr) << bad;
}

TEST_F(PeloxMobileClientTest, SkinFilesAreTranslatedOnlyWithADictionary)
{
    dataSet("--langdir");
    write("usrZov/config.txt", "lang=DE\n");
    ASSERT_TRUE(start());
    // Properties loaded through the application are given back with releaseProperties, not deleted
    // directly.
    Properties* skin = app->loadProperties(String(u"skins\\default.high\\mappanel"), false, false);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(chars16(*skin->getProperty(String(u"TITLE"))), u"Ostrel \u00dcbersicht");
    app->releaseProperties(skin);
    // This file cannot be loaded: the answer must be null, and with these flags no "Could not
    // load" line may appear in the log.
    Properties* other = app->loadProperties(String(u"skins\\other\\x"), false, false);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(logText().find("Could not load: skins\\other"), std::string::npos);
}

TEST_F(PeloxMobileClientTest, ZippedResourcesNeedTheirPasswordWhichIsNeverLogged)
{
    dataSet("--zip Sekr3tWord");
    // Passing true for zipped leaves out the UNZIPPEDRES parameter, so init has to read the
    // archive with the password.
    ASSERT_TRUE(start({}, 192, true, "Sekr3tWord"));
    EXPECT_EQ(param("map"), "demo_town");
    delete app;
    app = nullptr;
    EXPECT_FALSE(start({}, 192, true, "wrong"));
    // A wrong password has no message of its own; it shows as the private settings not being
    // found.
    EXPECT_NE(logText().find("Private-Ini-File not found"), std::string::npos);
    EXPECT_EQ(logText().find("Sekr3tWord"), std::string::npos);
    // Looks for the plain word, so a log message that merely contains "wrong" would fail this test
    // too.
    EXPECT_EQ(logText().find("wrong"), std::string::npos);
}

TEST_F(PeloxMobileClientTest, InstallationIdIsStoredAsUtf16WithItsTerminator)
{
    dataSet();
    app = new PeloxMobileClient;
    String id;
    app->loadInstallationId(id);
    // The id is the letter m and nine digits, 10 characters. With the terminator that makes 11
    // UTF-16 units of 2 bytes, the 22 bytes expected below.
    ASSERT_EQ(id.length(), 10);
    const std::string stored = read("usrZov/peloxmcid");
    ASSERT_EQ(stored.size(), 22u);
    // Python decodes the file independently of the client's own string code and answers the id
    // only if the whole form holds: 11 characters, m, nine digits not starting with 0, and the
    // terminator.
    const std::string decoded = PythonBytes::run(
        "import sys; d = open(sys.argv[0] if False else \"" + root.file(file("usrZov/peloxmcid")) +
        "\", \"rb\").read().decode(\"utf-16-le\"); "
        "ok = len(d) == 11 and d[0] == \"m\" and d[1:10].isdigit() and d[10] == \"\\0\" and d[1] != \"0\"; "
        "sys.stdout.write(d[:10] if ok else \"bad\")");
    EXPECT_EQ(decoded, narrow(id));
    struct stat st {};
    ASSERT_EQ(stat(root.file(file("usrZov/peloxmcid")).c_str(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    String again;
    // The second load must find the stored id; a newly made one would differ.
    app->loadInstallationId(again);
    EXPECT_EQ(narrow(again), narrow(id));
    EXPECT_EQ(narrow(app->installationId), narrow(id));
}

TEST_F(PeloxMobileClientTest, OnlyTheStoredFormCountsAsAnId)
{
    dataSet();
    app = new PeloxMobileClient;
    std::string valid = PythonBytes::run("import sys; sys.stdout.buffer.write(\"m123456789\\0\".encode(\"utf-16-le\"))");
    ASSERT_EQ(valid.size(), 22u);
    write("usrZov/peloxmcid", valid);
    String id;
    app->loadInstallationId(id);
    EXPECT_EQ(narrow(id), "m123456789");
    struct Row {
        const char* name;
        std::string bytes;
    };
    // Each row spoils the valid file in its own way. Keeping 10 bytes and adding 2 gives 12, too
    // short; 20 and 12 give 32, too long although the valid id stands at its start. The slash in
    // "not_digits" is the character directly before 0, which tests the lower edge of the digit
    // check.
    const Row rows[] = {
        {"twelve_bytes", valid.substr(0, 10) + std::string(2, '\0')},
        {"thirty_two_bytes", valid.substr(0, 20) + std::string(12, 'x')},
        {"not_digits", PythonBytes::run("import sys; sys.stdout.buffer.write(\"m12345678/\\0\".encode(\"utf-16-le\"))")},
        {"no_terminator", valid.substr(0, 20) + "1\0"},
        {"other_letter", PythonBytes::run("import sys; sys.stdout.buffer.write(\"s123456789\\0\".encode(\"utf-16-le\"))")},
    };
    // A file not accepted is replaced, not reported: the caller gets a fresh id of the right form,
    // and the stored file has the full size again.
    for (const Row& row : rows) {
        write("usrZov/peloxmcid", row.bytes);
        String fresh;
        app->loadInstallationId(fresh);
        EXPECT_EQ(fresh.length(), 10) << row.name;
        EXPECT_EQ(fresh.charAt(0), u'm') << row.name;
        EXPECT_NE(narrow(fresh), "m123456789") << row.name;
        EXPECT_EQ(read("usrZov/peloxmcid").size(), 22u) << row.name;
    }
}

TEST_F(PeloxMobileClientTest, FreshIdsComeFromTheSecureSource)
{
    String a;
    String b;
    ASSERT_TRUE(PeloxMobileClient::makeInstallationId(a));
    ASSERT_TRUE(PeloxMobileClient::makeInstallationId(b));
    // Two draws could in principle be equal, but with 900 million possible numbers a match points
    // to a fault in the source rather than to chance.
    EXPECT_NE(narrow(a), narrow(b));
    for (int i = 0; i < 50; ++i) {
        int n = PeloxMobileClient::secureNineDigits();
        // The lower bound keeps the first digit from being 0, so the number always has nine digits
        // without padding.
        EXPECT_GE(n, 100000000);
        EXPECT_LE(n, 999999999);
    }
}

// The kept and deleted fields are lists of file names separated by spaces. Despite its name,
// extraPrv replaces the whole of the second region's map settings, not the private settings; null
// leaves them as the data set made them.
struct StaleCase {
    const char* name;
    const char* config;
    const char* extraPrv;
    const char* kept;
    const char* deleted;
};

class StaleStoreTest : public PeloxMobileClientTest, public ::testing::WithParamInterface<StaleCase> {};

// Names of store files, space-separated, checked in the user folder.
std::vector<std::string> words(const char* list)
{
    std::vector<std::string> out;
    std::string w;
    // The loop has no condition of its own and ends at the terminator, which also closes the last
    // word. Empty words are skipped, so "a  b" gives a and b, and an empty list gives nothing.
    for (const char* p = list;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!w.empty())
                out.push_back(w);
            w.clear();
            if (*p == 0)
                return out;
        } else {
            w += *p;
        }
    }
}

TEST_P(StaleStoreTest, KeepsTheStoresOfTheDefaultAndCurrentMaps)
{
    const StaleCase& c = GetParam();
    dataSet("--second-region");
    write("usrZov/config.txt", c.config);
    if (c.extraPrv)
        write("peloxmap_second.ini", c.extraPrv);
    for (const char* list : {c.kept, c.deleted})
        for (const std::string& w : words(list))
            write("usrZov/" + w, "x");
    // A folder with a store's name is no store file.
    root.write(file("usrZov/old_dir.dat/inner"), "x");
    // Start-up has to succeed first, because the current map is known only from the settings it
    // reads.
    ASSERT_TRUE(start());
    app->removeStaleMapStores();
    for (const std::string& w : words(c.kept))
        EXPECT_EQ(read("usrZov/" + w), "x") << w;
    // Every file was written with the content "x", so an empty read means that it is gone.
    for (const std::string& w : words(c.deleted))
        EXPECT_EQ(read("usrZov/" + w), "") << w;
    EXPECT_EQ(read("usrZov/old_dir.dat/inner"), "x");
}

// Names must match whole: demo_town_old.dat and second_city2.tlg go although they begin like a
// kept map. Other endings, such as old_map.bak, are left alone. Being offered is not enough, as
// second_city goes when demo_town is both default and current. If the current map is missing or is
// a path like "../demo", nothing is deleted, not even old_map.nod.
const StaleCase staleCases[] = {
    {"default_and_current", "mapregion=second\n", nullptr,
     "demo_town.nod demo_town.dat demo_town.tlg second_city.dat notes.txt other.txt old_map.bak",
     "old_map.nod old_map.dat old_map.tlg demo_town_old.dat second_city2.tlg"},
    {"same_map_twice", "term=yes\n", nullptr, "demo_town.nod demo_town.dat demo_town.tlg",
     "second_city.nod second_city.dat second_city.tlg"},
    {"current_map_unknown", "mapregion=second\n", "undoLogSize=5\n",
     "demo_town.dat second_city.dat old_map.nod", ""},
    {"current_map_unsafe", "mapregion=second\n", "map=../demo\n", "demo_town.dat second_city.dat old_map.nod", ""},
};

INSTANTIATE_TEST_SUITE_P(Stores, StaleStoreTest, ::testing::ValuesIn(staleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

TEST_F(PeloxMobileClientTest, RestartStartsTheProgramAgain)
{
    // This must come before the first restart call; otherwise the calls below would really start
    // the test program again.
    plat::setProcessStartsRecordedOnly(true);
    plat::clearRecordedProcessStarts();
    app = new PeloxMobileClient;
    // The test program lies outside the test's device root: it has no device path there.
    EXPECT_FALSE(app->restartApplication(nullptr));
    EXPECT_NE(logText().find("restartApplication(): no program path"), std::string::npos);
    EXPECT_TRUE(plat::recordedProcessStarts().empty());

    // With the whole file system as device root the test program has a device path. It is read
    // while this root is set, so that it can be compared with the recorded one.
    plat::setDeviceRoot("/");
    const std::u16string program = plat::modulePath();
    EXPECT_TRUE(app->restartApplication(nullptr));
    EXPECT_TRUE(app->restartApplication(new String(u"restart later")));
    plat::setDeviceRoot(root.path());
    auto starts = plat::recordedProcessStarts();
    // Just the two successful calls are recorded. Without a text of its own the command line is
    // "restart"; a given text is passed on as it is.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_FALSE(program.empty());
    EXPECT_EQ(starts[0].program, program);
    EXPECT_EQ(starts[0].commandLine, u"restart");
    EXPECT_EQ(starts[1].commandLine, u"restart later");
}

} // namespace
