// The info bubble's phone link: the number it takes out of a line, cleaned as the phone dials it, and the question
// "Call: " with the number that comes before any call; only a yes dials, through the platform's telephony.
#include "peloxmc/PhoneLinkAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "peloxmc/CommandPanelFixture.h"
#include "platform/os/Clock.h"
#include "platform/phone/Telephony.h"
#include "support/LoggedRuntimeTest.h"

namespace {

class PhoneLinkActionTest : public LoggedRuntimeTest {
protected:
    void SetUp() override
    {
        LoggedRuntimeTest::SetUp();
        plat::TelephonyScript::reset();
        plat::TestClock::set(1717234200000LL, 1000);
    }
    void TearDown() override
    {
        plat::TestClock::clear();
        plat::TelephonyScript::reset();
        LoggedRuntimeTest::TearDown();
    }
    // The user answers the open question with button.
    void answer(PhoneLinkAction& action, const char16_t* button)
    {
        ASSERT_EQ(1u, panel.open.size());
        action.handleEvent(0, reinterpret_cast<MWORD>(button), panel.open.back());
    }
    std::string placedCalls() { return root.read("outbox/calls.txt"); }

    commandtest::RecordingPanel panel{nullptr};
};

TEST_F(PhoneLinkActionTest, TakesTheNumberAfterThePlusCleaned)
{
    struct Row {
        const char* name;
        const char16_t* text;
        // Empty: not taken.
        const char16_t* number;
    } rows[] = {
        {"spaced", u"Tel +41 44 123 45 67", u"+41441234567"},
        {"one_digit_is_enough", u"+4", u"+4"},
        {"no_plus", u"Tel 044 123", u""},
        {"plus_alone", u"Sum: 3 +", u""},
        {"plus_before_words", u"+ open daily", u""},
        {"separators_and_dial_marks", u"Desk +1 (555) 010-99 P12,3", u"+155501099p12,3"},
        {"ends_at_the_first_other_character", u"Call +41 44 123, open daily", u"+4144123,"},
        {"a_line_feed_ends_it", u"+41 44 123\n; rm -rf /", u"+4144123"},
    };
    for (const Row& row : rows) {
        PhoneLinkAction action(&panel);
        const bool taken = std::u16string(row.number).size() > 0;
        EXPECT_EQ(taken, action.accepts(String(row.text))) << row.name;
        EXPECT_EQ(std::u16string(row.number), action.getNumber().c_str()) << row.name;
    }
    PhoneLinkAction action(&panel);
    EXPECT_TRUE(action.instanceof(PhoneLinkAction::OID_PHONELINKACTION));
    EXPECT_TRUE(action.instanceof(MarkerAction::OID_MARKERACTION));
}

// A number from map data is never dialled unasked: the question comes first, a no closes it, a yes dials.
TEST_F(PhoneLinkActionTest, AsksBeforeItDials)
{
    PhoneLinkAction prototype(&panel);
    ASSERT_TRUE(prototype.accepts(String(u"Tel +41 44 123 45 67")));
    std::unique_ptr<PhoneLinkAction> action(prototype.clone());
    action->run();
    EXPECT_EQ((std::vector<std::u16string>{u"MYPELOX_ASKUSER:Call: +41441234567"}), panel.boxes());
    EXPECT_EQ("", placedCalls()) << "nothing dialled before the answer";
    ASSERT_NO_FATAL_FAILURE(answer(*action, u"BTN_NO"));
    EXPECT_TRUE(panel.open.empty());
    EXPECT_EQ("", placedCalls());

    action->run();
    ASSERT_NO_FATAL_FAILURE(answer(*action, u"BTN_YES"));
    EXPECT_TRUE(panel.open.empty());
    EXPECT_EQ("2024-06-01T09:30:00Z +41441234567\n", placedCalls());
}

// A question still open when the action goes closes with it.
TEST_F(PhoneLinkActionTest, AnOpenQuestionClosesWithTheAction)
{
    auto action = std::make_unique<PhoneLinkAction>(&panel);
    ASSERT_TRUE(action->accepts(String(u"+41 44 123")));
    action->run();
    action->run();
    EXPECT_EQ(1u, panel.boxes().size()) << "one question at a time";
    action.reset();
    EXPECT_TRUE(panel.open.empty());
    EXPECT_EQ("", placedCalls());
}

} // namespace
