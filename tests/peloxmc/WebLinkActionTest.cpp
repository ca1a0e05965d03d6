// The info bubble's web link: which texts it takes, the browser started with the address, and addresses from map
// data that are no web addresses or could pass options to the browser left unopened.
#include "peloxmc/WebLinkAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peloxmc/CEPlatform.h"
#include "platform/os/Process.h"

namespace {

class WebLinkActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::setProcessStartsRecordedOnly(true);
        plat::clearRecordedProcessStarts();
    }
    void TearDown() override
    {
        plat::clearRecordedProcessStarts();
        plat::setProcessStartsRecordedOnly(false);
    }
};

TEST_F(WebLinkActionTest, TakesTextsThatNameAWebAddress)
{
    const std::pair<const char16_t*, bool> rows[] = {
        {u"www.harbour-inn.ch", true}, {u"http://example.com/menu", true}, {u"Visit www.alden.org", true},
        {u"Tel +41 44 123", false},    {u"wwwxcom", false},                {u"", false},
    };
    for (const auto& [text, accepted] : rows) {
        WebLinkAction action;
        EXPECT_EQ(accepted, action.accepts(String(text))) << std::string(text, text + std::u16string(text).size());
        EXPECT_EQ(accepted ? std::u16string(text) : u"", action.getAddress().c_str());
    }
    WebLinkAction action;
    EXPECT_TRUE(action.instanceof(WebLinkAction::OID_WEBLINKACTION));
    EXPECT_TRUE(action.instanceof(MarkerAction::OID_MARKERACTION));
}

// The browser gets the address through the platform's web-address opening; a copy opens the same address.
TEST_F(WebLinkActionTest, RunningStartsTheBrowserWithTheAddress)
{
    WebLinkAction prototype;
    ASSERT_TRUE(prototype.accepts(String(u"www.harbour-inn.ch/")));
    std::unique_ptr<WebLinkAction> copy(prototype.clone());
    copy->run();
    const std::vector<plat::ProcessStart> starts = plat::recordedProcessStarts();
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(CEPlatform::DEFAULT_BROWSER, starts[0].program);
    EXPECT_EQ(u"http://www.harbour-inn.ch/", starts[0].commandLine);
}

// Blanks would split the address into several arguments and a leading "-" would make it an option.
TEST_F(WebLinkActionTest, AnAddressThatIsNoPlainAddressIsNotOpened)
{
    for (const char16_t* text : {u"www.a.com -kiosk", u"-new-window www.a.com", u"www.a.com\n", u"www.\ta.com",
                                 u"file:///etc/passwd.com", u"javascript:www.a.com"}) {
        WebLinkAction action{String(text)};
        action.run();
    }
    EXPECT_TRUE(plat::recordedProcessStarts().empty());
}

} // namespace
