// The platform helpers: the user locale's ISO codes, the decimal separator, a phone call into the outbox's call
// record with the number cleaned and never logged whole, and web addresses opened only as http or https, as one
// argument of the browser the settings name.
#include "peloxmc/CEPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/Clock.h"
#include "platform/os/Process.h"
#include "platform/phone/Telephony.h"
#include "support/ByteStrings.h"
#include "support/LocaleEnvironment.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class CEPlatformTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        plat::TelephonyScript::reset();
        plat::setProcessStartsRecordedOnly(true);
        plat::clearRecordedProcessStarts();
    }
    void TearDown() override
    {
        plat::clearRecordedProcessStarts();
        plat::setProcessStartsRecordedOnly(false);
        plat::TelephonyScript::reset();
        plat::TestClock::clear();
        CEPlatform::setBrowser(String(CEPlatform::DEFAULT_BROWSER));
        LoggedRuntimeTest::TearDown();
    }

    LocaleEnvironment environment;
};

// The codes of the locale, never letters cut from another name: "AU" is Australia, and a three-letter language
// has no two-letter code.
TEST_F(CEPlatformTest, LanguageAndCountryCodesOfTheUserLocale)
{
    struct Row {
        const char* lang;
        const char* language;
        const char* country;
    } rows[] = {
        {"de_DE.UTF-8", "de", "DE"}, {"de_AT.UTF-8", "de", "AT"}, {"en_AU.UTF-8", "en", "AU"},
        {"fil_PH.UTF-8", "", ""},    {"C", "", ""},               {"POSIX", "", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        environment.set("LANG", row.lang);
        EXPECT_EQ(row.language, narrow(CEPlatform::getLanguageCode())) << row.lang;
        EXPECT_EQ(row.country, narrow(CEPlatform::getCountryCode())) << row.lang;
    }
    EXPECT_EQ(u'.', CEPlatform::getDecimalSeparator());
}

// A call lands in the call record with the number as the phone dials it; a failure names only its last digits.
TEST_F(CEPlatformTest, APhoneCallIsPlacedWithTheNumberCleaned)
{
    plat::TestClock::set(1717234200000LL, 1000);
    EXPECT_EQ(1, CEPlatform::makePhoneCall(String(u"Tel. +41 (44) 123-45-67 p2")));
    EXPECT_EQ("2024-06-01T09:30:00Z +41441234567p2\n", root.read("outbox/calls.txt"));
    struct Row {
        const char16_t* number;
        const char16_t* cleaned;
    } rows[] = {
        {u"+41 44 123 45 67", u"+41441234567"},
        {u"0041-44-1234567,,12W3", u"0041441234567,,12w3"},
        {u"1234\n+99 900 666", u"1234+99900666"},
        {u"no number", u""},
        {u"+", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::u16string(row.cleaned), CEPlatform::cleanPhoneNumber(String(row.number)).c_str());
    EXPECT_EQ(0, CEPlatform::makePhoneCall(String(u"call me")));
    plat::TelephonyScript::failStep(plat::TelephonyScript::MAKE_CALL, plat::CALL_E_NOREQUESTRECIPIENT);
    EXPECT_EQ(0, CEPlatform::makePhoneCall(String(u"+41 44 765 43 21")));
    root.write("device.ini", "lineDevices=Modem\n");
    EXPECT_EQ(0, CEPlatform::makePhoneCall(String(u"+41 44 765 43 21")));
    EXPECT_EQ("2024-06-01T09:30:00Z +41441234567p2\n", root.read("outbox/calls.txt")) << "nothing more placed";
    const std::string log = logText();
    EXPECT_NE(std::string::npos, log.find("failed")) << log;
    EXPECT_NE(std::string::npos, log.find("no phone to call ...321")) << log;
    EXPECT_EQ(std::string::npos, log.find("7654321")) << log;
    EXPECT_EQ(std::string::npos, log.find("41441234567")) << log;
}

TEST_F(CEPlatformTest, OnlyWebAddressesOpenAsOneArgumentOfTheBrowser)
{
    struct Row {
        const char16_t* address;
        const char16_t* opened;
    } rows[] = {
        {u"http://www.harbour-inn.ch/menu?day=1", u"http://www.harbour-inn.ch/menu?day=1"},
        {u"HTTPS://alden.org", u"HTTPS://alden.org"},
        {u"www.alden.org", u"http://www.alden.org"},
        {u"file:///etc/passwd", u""},
        {u"javascript:alert(1)", u""},
        {u"ftp://alden.org", u""},
        {u"-new-window http://a.org", u""},
        {u"http://a.org -kiosk", u""},
        {u"http://a.org\n", u""},
        {u"http://", u""},
        {u"alden.org", u""},
    };
    CEPlatform::setBrowser(String(u"\\Windows\\browser.exe"));
    std::vector<std::u16string> opened;
    for (const Row& row : rows) {
        EXPECT_EQ(std::u16string(row.opened), CEPlatform::cleanWebAddress(String(row.address)).c_str());
        const int result = CEPlatform::openUrl(String(row.address));
        EXPECT_EQ(row.opened[0] != 0 ? 1 : 0, result);
        if (row.opened[0])
            opened.push_back(row.opened);
    }
    const std::vector<plat::ProcessStart> starts = plat::recordedProcessStarts();
    ASSERT_EQ(opened.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(u"\\Windows\\browser.exe", starts[i].program);
        EXPECT_EQ(opened[i], starts[i].commandLine);
    }
}

} // namespace
