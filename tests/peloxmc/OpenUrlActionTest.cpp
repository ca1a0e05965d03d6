// The info bubble's asking web link: which texts it takes, the question "Open URL: " with the address, and the
// browser started only on yes and only for a plain http or https address (CEPlatformTest has the addresses).
#include "peloxmc/OpenUrlAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peloxmc/CEPlatform.h"
#include "peloxmc/CommandPanelFixture.h"
#include "platform/os/Process.h"

namespace {

class OpenUrlActionTest : public ::testing::Test {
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
    // Runs a copy of an action that took text and answers its question with button.
    void runAndAnswer(const char16_t* text, const char16_t* button)
    {
        OpenUrlAction prototype(&panel);
        ASSERT_TRUE(prototype.accepts(String(text)));
        std::unique_ptr<OpenUrlAction> action(prototype.clone());
        const size_t opened = plat::recordedProcessStarts().size();
        action->run();
        ASSERT_EQ(1u, panel.open.size());
        EXPECT_EQ(u"MYPELOX_ASKUSER:Open URL: " + std::u16string(text), panel.boxes().back());
        EXPECT_EQ(opened, plat::recordedProcessStarts().size()) << "nothing opened before the answer";
        action->handleEvent(0, reinterpret_cast<MWORD>(button), panel.open.back());
        EXPECT_TRUE(panel.open.empty());
    }

    commandtest::RecordingPanel panel{nullptr};
};

TEST_F(OpenUrlActionTest, TakesTextsThatNameAWebAddress)
{
    const std::pair<const char16_t*, bool> rows[] = {
        {u"www.harbour-inn.ch", true}, {u"http://example.com/menu", true}, {u"Tel +41 44 123", false}, {u"", false}};
    for (const auto& [text, accepted] : rows) {
        OpenUrlAction action(&panel);
        EXPECT_EQ(accepted, action.accepts(String(text))) << std::string(text, text + std::u16string(text).size());
        EXPECT_EQ(accepted ? std::u16string(text) : u"", action.getAddress().c_str());
    }
    EXPECT_TRUE(OpenUrlAction(&panel).instanceof(MarkerAction::OID_MARKERACTION));
}

// Only a yes opens the address, and only through the platform's web-address opening: an address from map data
// that could pass an option to the browser stays unopened even then.
TEST_F(OpenUrlActionTest, OpensTheAddressOnlyOnYes)
{
    ASSERT_NO_FATAL_FAILURE(runAndAnswer(u"www.harbour-inn.ch/menu", u"BTN_NO"));
    EXPECT_TRUE(plat::recordedProcessStarts().empty());
    ASSERT_NO_FATAL_FAILURE(runAndAnswer(u"www.harbour-inn.ch/menu", u"BTN_YES"));
    ASSERT_NO_FATAL_FAILURE(runAndAnswer(u"-new-window www.a.com", u"BTN_YES"));
    const std::vector<plat::ProcessStart> starts = plat::recordedProcessStarts();
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(CEPlatform::DEFAULT_BROWSER, starts[0].program);
    EXPECT_EQ(u"http://www.harbour-inn.ch/menu", starts[0].commandLine);
}

} // namespace
