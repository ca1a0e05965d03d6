// The headless system message box: recorded, answered by script or with its first button; stock cursors.
#include <gtest/gtest.h>

#include "platform/ui/SystemMessageBox.h"

using namespace plat;

namespace {

// The script, the record of shown boxes and the cursor list are shared by the whole process, so
// they are reset on both sides of a test. An answer left queued would otherwise be taken by the
// next test's first box.
class SystemMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { MessageBoxScript::reset(); }
    void TearDown() override { MessageBoxScript::reset(); }
};

}  // namespace

TEST_F(SystemMessageBoxTest, UnscriptedBoxesTakeTheirFirstButton) {
    struct Row {
        const char* name;
        uint32_t type;
        int answer;
    };
    // The type joins a button set with icon bits. The rows with an icon check that those bits do
    // not change which button counts as the first.
    const Row rows[] = {
        {"ok with error icon", MBOX_OK | MBOX_ICON_ERROR, MBOX_ID_OK},
        {"ok or cancel", MBOX_OKCANCEL, MBOX_ID_OK},
        {"yes or no with warning icon", MBOX_YESNO | MBOX_ICON_WARNING, MBOX_ID_YES},
        {"yes, no or cancel", MBOX_YESNOCANCEL, MBOX_ID_YES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.answer, messageBox(3, u"text", u"title", row.type));
    }
}

// Two answers are queued for three boxes, so the third falls back to its first button.
TEST_F(SystemMessageBoxTest, ScriptedAnswersAreUsedInOrderAndEveryBoxIsRecorded) {
    MessageBoxScript::answerNext(MBOX_ID_NO);
    MessageBoxScript::answerNext(MBOX_ID_CANCEL);
    EXPECT_EQ(MBOX_ID_NO, messageBox(5, u"Continue?", u" Send SMS", 0x34));
    EXPECT_EQ(MBOX_ID_CANCEL, messageBox(5, u"Again?", nullptr, MBOX_OKCANCEL));
    EXPECT_EQ(MBOX_ID_OK, messageBox(0, u"Done.", u"", MBOX_OK));
    std::vector<ShownMessageBox> shown = MessageBoxScript::shown();
    ASSERT_EQ(3u, shown.size());
    EXPECT_EQ(5u, shown[0].owner);
    EXPECT_EQ(u"Continue?", shown[0].text);
    EXPECT_EQ(u" Send SMS", shown[0].caption);
    EXPECT_EQ(0x34u, shown[0].type);
    // A null caption is recorded as an empty string.
    EXPECT_EQ(u"", shown[1].caption);
    EXPECT_EQ(MBOX_ID_OK, shown[2].answer);
}

// The cursor goes from arrow to wait to starting, and setting one answers the one it replaces.
// Loading a cursor adds nothing to the recorded list.
TEST_F(SystemMessageBoxTest, SetCursorAnswersTheOneBefore) {
    MUWORD wait = loadSystemCursor(CURSOR_WAIT), starting = loadSystemCursor(CURSOR_APPSTARTING);
    ASSERT_NE(0u, starting);
    EXPECT_EQ(loadSystemCursor(CURSOR_ARROW), currentCursor());
    EXPECT_EQ(loadSystemCursor(CURSOR_ARROW), setCursor(wait));
    EXPECT_EQ(wait, setCursor(starting));
    EXPECT_EQ(starting, currentCursor());
    EXPECT_EQ((std::vector<MUWORD>{wait, starting}), MessageBoxScript::cursors());
}
