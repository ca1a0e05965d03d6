// The user locale: its name from the device description or the environment, and its language and country as ISO
// codes, never letters cut from some other name.
#include "platform/os/Locale.h"

#include <gtest/gtest.h>

#include <string>

#include "support/DeviceRootScope.h"
#include "support/LocaleEnvironment.h"

namespace {

struct CodeRow {
    const char* locale;
    const char* language;
    const char* country;
};

class LocaleCodeTest : public ::testing::TestWithParam<CodeRow> {};

TEST_P(LocaleCodeTest, LanguageAndCountryOfALocaleName)
{
    const CodeRow& row = GetParam();
    EXPECT_EQ(row.language, plat::localeCode(row.locale, plat::LOCALE_ISO639_LANGUAGE));
    EXPECT_EQ(row.country, plat::localeCode(row.locale, plat::LOCALE_ISO3166_COUNTRY));
}

INSTANTIATE_TEST_SUITE_P(Names, LocaleCodeTest,
                         ::testing::Values(CodeRow{"de_DE.UTF-8", "de", "DE"}, CodeRow{"de_AT.UTF-8", "de", "AT"},
                                           CodeRow{"en_AU", "en", "AU"}, CodeRow{"sr_RS@latin", "sr", "RS"},
                                           CodeRow{"DE_de", "de", "DE"}, CodeRow{"fr", "fr", ""},
                                           CodeRow{"es_419.UTF-8", "es", ""}, CodeRow{"fil_PH", "", ""},
                                           CodeRow{"C", "", ""}, CodeRow{"C.UTF-8", "", ""},
                                           CodeRow{"POSIX", "", ""}, CodeRow{"", "", ""},
                                           CodeRow{"d3_DE", "", ""}));

// The device description names the locale first; then LC_ALL, LC_MESSAGES and LANG, the first that is set.
TEST(Locale, TheUserLocaleFromTheDeviceThenTheEnvironment)
{
    DeviceRootScope root;
    LocaleEnvironment environment;
    const int language = plat::LOCALE_ISO639_LANGUAGE, country = plat::LOCALE_ISO3166_COUNTRY;
    EXPECT_EQ("", plat::localeInfo(plat::LOCALE_USER_DEFAULT, language));
    environment.set("LANG", "fr_FR.UTF-8");
    EXPECT_EQ("fr", plat::localeInfo(plat::LOCALE_USER_DEFAULT, language));
    environment.set("LC_MESSAGES", "it_CH.UTF-8");
    EXPECT_EQ("it", plat::localeInfo(plat::LOCALE_USER_DEFAULT, language));
    EXPECT_EQ("CH", plat::localeInfo(plat::LOCALE_USER_DEFAULT, country));
    environment.set("LC_ALL", "C.UTF-8");
    EXPECT_EQ("", plat::localeInfo(plat::LOCALE_USER_DEFAULT, language));
    root.write("device.ini", "screenDpi=96\nlocale = de_AT\n");
    EXPECT_EQ("de", plat::localeInfo(plat::LOCALE_USER_DEFAULT, language));
    EXPECT_EQ("AT", plat::localeInfo(plat::LOCALE_USER_DEFAULT, country));
    // Only the user's own locale has an id here.
    EXPECT_EQ("", plat::localeInfo(0x407, language));
}

} // namespace
