// The info bubble's link into the program's screens: the prefixes it recognises with their modes, and that running
// it does nothing.
#include "peloxmc/UiLinkAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/Process.h"

namespace {

// Each row gets a fresh action, so a mode or text kept from one row cannot make the next one pass.
// A refused text must leave mode -1 and an empty text behind.
TEST(UiLinkActionTest, RecognisesTheScreenLinkPrefixes)
{
    struct Row {
        const char* name;
        const char16_t* text;
        bool accepted;
        int mode;
    } rows[] = {
        {"plain", u"ui//route", true, UiLinkAction::MODE_PLAIN},
        {"wait", u"ui_wait//search", true, UiLinkAction::MODE_WAIT},
        {"detach", u"see ui_detach//menu", true, UiLinkAction::MODE_DETACH},
        {"overlay", u"ui_overlay//traffic", true, UiLinkAction::MODE_OVERLAY},
        // "ui//" is looked for first.
        {"both_plain_first", u"ui_wait//a ui//b", true, UiLinkAction::MODE_PLAIN},
        {"no_link", u"ui/route", false, -1},
        {"web_address", u"www.ui.com", false, -1},
    };
    for (const Row& row : rows) {
        UiLinkAction action;
        EXPECT_EQ(row.accepted, action.accepts(String(row.text))) << row.name;
        EXPECT_EQ(row.mode, action.getMode()) << row.name;
        // The whole text is kept, not just the link: "see ui_detach//menu" comes back with its
        // leading "see ". The std::u16string on the left makes this compare characters, not
        // pointers.
        EXPECT_EQ(row.accepted ? std::u16string(row.text) : u"", action.getText().c_str()) << row.name;
    }
    EXPECT_TRUE(UiLinkAction().instanceof(MarkerAction::OID_MARKERACTION));
}

TEST(UiLinkActionTest, RunningACopyDoesNothing)
{
    plat::setProcessStartsRecordedOnly(true);
    // Starts recorded earlier in the same process would make the check for an empty list fail.
    plat::clearRecordedProcessStarts();
    UiLinkAction prototype;
    ASSERT_TRUE(prototype.accepts(String(u"ui_overlay//traffic")));
    // The caller owns the clone. accepts is not called on it, so its mode and text must come from
    // the prototype.
    std::unique_ptr<UiLinkAction> copy(prototype.clone());
    EXPECT_EQ(UiLinkAction::MODE_OVERLAY, copy->getMode());
    EXPECT_EQ(u"ui_overlay//traffic", std::u16string(copy->getText().c_str()));
    copy->run();
    EXPECT_TRUE(plat::recordedProcessStarts().empty());
    plat::setProcessStartsRecordedOnly(false);
}

} // namespace
