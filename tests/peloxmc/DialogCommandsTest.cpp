// The commands behind the client's simple dialogs, as a table of codes per command: what each answer closes, what
// the application panel hears and when the program ends at once (ends are recorded by the platform layer).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/UICloseDialogCommand.h"
#include "peloxmc/UIComputeRouteBox.h"
#include "peloxmc/UIExitChoice.h"
#include "peloxmc/UIMessage.h"
#include "peloxmc/UIPoiGroups.h"
#include "peloxmc/UIPositionChoice.h"
#include "peloxmc/UIShowDialog.h"
#include "peloxmc/UIShutdown.h"
#include "peloxmc/UIShutdownConfirm.h"
#include "peloxmc/UISplash.h"
#include "peloxmc/UITerms.h"
#include "mutil/Listener.h"
#include "platform/os/ProcessExit.h"
#include "CommandPanelFixture.h"

namespace {

// Keeps one short word per call, in order, so comparing the whole list with a row's expectation
// catches a missing call, an extra one and a wrong order alike.
class ApplicationRecorder : public ApplicationPanel {
public:
    void termsAccepted() override { calls.push_back("terms"); }
    void closeApplication() override { calls.push_back("close"); }
    // The flag is folded into the word, so a start with the wrong kind of positioning fails the
    // comparison just as a missing start does.
    void startPositioning(bool useGps) override { calls.push_back(useGps ? "gps" : "cell"); }
    std::vector<std::string> calls;
};

// The command panel, counting shut-down requests; boxes named in missing cannot be opened.
class BoxPanel : public commandtest::RecordingPanel {
public:
    using RecordingPanel::RecordingPanel;
    // With missing set, the refusal comes before the recording base is reached, so the command
    // gets a null box and the base hears nothing of the attempt.
    MWTComponent* showMsgBox(UICommand* owner, const String& key, const String* text) override
    {
        if (missing)
            return nullptr;
        return RecordingPanel::showMsgBox(owner, key, text);
    }
    // Only counts and does not pass the request on, so a confirmed shut-down leaves the panel
    // usable for the checks that follow.
    void requestShutdown() override { ++shutdowns; }
    bool missing = false;
    int shutdowns = 0;
};

class DialogCommandsTest : public CommandPanelFixture {
protected:
    // Recording must be on before any command runs: several answers end the program, and without
    // it they would end the test process. The list is emptied so that a test starts from no
    // recorded ends.
    void SetUp() override
    {
        CommandPanelFixture::SetUp();
        plat::setProcessExitsRecordedOnly(true);
        plat::clearRecordedProcessExits();
    }
    // Undoes SetUp in reverse order. The recording switch is not a member of the fixture, so it
    // has to be put back here for tests that do not use this fixture.
    void TearDown() override
    {
        plat::clearRecordedProcessExits();
        plat::setProcessExitsRecordedOnly(false);
        CommandPanelFixture::TearDown();
    }
    ApplicationRecorder application;
};

// Each row builds its own command, opens one dialog for it, sends a single answer and then
// compares closed dialogs, recorded ends and panel calls. A row therefore also states what must
// not happen.
TEST_F(DialogCommandsTest, EachAnswerClosesNotifiesOrEndsTheProgram)
{
    struct Row {
        const char* name;
        // A function instead of a ready command, because a command that closes deletes itself and
        // every row needs a new one. Commands that need no application panel ignore the second
        // argument.
        std::function<UICommand*(commandtest::RecordingPanel*, ApplicationPanel*)> make;
        int code;
        // Handed to the command as the event's second word, cast from the pointer. String literals
        // live for the whole program, so the pointer stays valid during the call.
        const char16_t* button;
        bool closes;                 // the dialog is closed and the command deleted
        bool exits;                  // the program ends at once
        std::vector<std::string> heard;  // what the application panel hears
    };
    auto info = [](commandtest::RecordingPanel* p, ApplicationPanel*) -> UICommand* { return new UIShowDialog(p); };
    auto terms = [](commandtest::RecordingPanel* p, ApplicationPanel* a) -> UICommand* { return new UITerms(p, a); };
    auto splash = [](commandtest::RecordingPanel* p, ApplicationPanel*) -> UICommand* { return new UISplash(p); };
    auto choice = [](commandtest::RecordingPanel* p, ApplicationPanel* a) -> UICommand* {
        return new UIPositionChoice(p, a);
    };
    auto lowMemory = [](commandtest::RecordingPanel* p, ApplicationPanel*) -> UICommand* {
        return new UIExitChoice(p);
    };
    auto poiGroups = [](commandtest::RecordingPanel* p, ApplicationPanel*) -> UICommand* {
        return new UIPoiGroups(p);
    };
    // The code alone does not decide everything. Code 4 starts GPS with BTN_GPS but cell
    // positioning with BTN_CELL, and the low memory dialog ends the program on BTN_EXIT yet only
    // closes on BTN_OK. Declining the position choice with 5 still starts cell positioning. The
    // low memory exit is the one row that both closes and ends; the splash rows do neither, even
    // for 9.
    const Row rows[] = {
        {"info ok", info, 4, u"BTN_OK", true, false, {}},
        {"info close", info, 5, u"BTN_CLOSE", true, false, {}},
        {"info exit", info, 9, u"BTN_EXIT", false, true, {}},
        {"terms accepted", terms, 4, u"BTN_ACCEPT", true, false, {"terms"}},
        // A "later" button answers 5 and still accepts the terms.
        {"terms later", terms, 5, u"BTN_CANCEL", true, false, {"terms"}},
        {"terms exit", terms, 9, u"BTN_EXIT", false, true, {}},
        {"splash", splash, 4, u"BTN_OK", false, false, {}},
        {"splash exit", splash, 9, u"BTN_EXIT", false, false, {}},
        {"choice gps", choice, 4, u"BTN_GPS", true, false, {"gps"}},
        {"choice cell", choice, 4, u"BTN_CELL", true, false, {"cell"}},
        {"choice none", choice, 5, u"BTN_CANCEL", true, false, {"cell"}},
        {"low memory exit", lowMemory, 4, u"BTN_EXIT", true, true, {}},
        {"low memory ok", lowMemory, 4, u"BTN_OK", true, false, {}},
        {"groups ok", poiGroups, 4, nullptr, true, false, {}},
        {"groups cancel", poiGroups, 5, nullptr, true, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        application.calls.clear();
        plat::clearRecordedProcessExits();
        UICommand* command = row.make(face, &application);
        MWTComponent* dialog = face->showMsgBox(command, String(u"DLG"), nullptr);
        // Read after opening and afresh for each row, since the panel's count runs on through the
        // whole table and also includes the clean-up of earlier rows.
        const int closedBefore = face->closed;
        // Every row expects 1, even those where nothing else happens. After this call the command
        // may be deleted, so the pointer is used again only when the row says it stays.
        EXPECT_EQ(1, command->handleEvent(row.code, reinterpret_cast<MWORD>(row.button), dialog));
        EXPECT_EQ(closedBefore + (row.closes ? 1 : 0), face->closed);
        // Compares the whole list: an ending row needs exactly one recorded end with the value 0,
        // any other row an empty list.
        EXPECT_EQ(row.exits ? std::vector<int>{0} : std::vector<int>{}, plat::recordedProcessExits());
        EXPECT_EQ(row.heard, application.calls);
        // A command that closes deletes itself (the leak check sees one that does not); the others are the
        // test's to free, their dialog too.
        if (!row.closes) {
            delete command;
            // Leaves no dialog behind for the next row.
            face->closeDlg(dialog, true);
        }
    }
}

TEST_F(DialogCommandsTest, TheBoxCommandsOpenTheirBoxAndActOnTheAnswer)
{
    struct Row {
        const char* name;
        std::function<UICommand*(BoxPanel*, ApplicationPanel*)> open;
        const char16_t* box;
        int code;
        int shutdowns;
        std::vector<std::string> heard;
    };
    // Captured by reference in the lambdas below, so both strings must outlive the loop over the
    // rows.
    const String note(u"NOTE"), bye(u"BYE");
    auto message = [&](BoxPanel* p, ApplicationPanel*) -> UICommand* { return UIMessage::open(p, note); };
    auto shutdown = [](BoxPanel* p, ApplicationPanel* a) -> UICommand* { return UIShutdown::open(p, a, nullptr); };
    auto named = [&](BoxPanel* p, ApplicationPanel* a) -> UICommand* { return UIShutdown::open(p, a, &bye); };
    auto confirm = [](BoxPanel* p, ApplicationPanel*) -> UICommand* { return UIShutdownConfirm::open(p, nullptr); };
    // Either answer to the notice closes the application, while the confirmation asks for a
    // shut-down on 4 only and never speaks to the application panel. A name passed to the notice
    // replaces the default box: with bye it opens BYE, with null SHUTDOWN.
    const Row rows[] = {
        {"message", message, u"NOTE", 4, 0, {}},
        {"shutdown notice", shutdown, u"SHUTDOWN", 4, 0, {"close"}},
        {"named notice", named, u"BYE", 5, 0, {"close"}},
        {"confirmed", confirm, u"SHUTDOWN_CONFIRM", 4, 1, {}},
        {"declined", confirm, u"SHUTDOWN_CONFIRM", 5, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new panel per row, so the shut-down count starts at 0 and no box is left over from the
        // row before.
        BoxPanel boxes(panel);
        application.calls.clear();
        UICommand* command = row.open(&boxes, &application);
        ASSERT_NE(nullptr, command);
        ASSERT_EQ((std::vector<std::u16string>{row.box}), boxes.openBoxes());
        // Opening alone must have no effect; the notice closes the application only once it is
        // answered.
        EXPECT_TRUE(application.calls.empty());
        // All rows send the same button name, so any difference between them comes from the code.
        // The test does not delete the command afterwards, because the answer ends it.
        command->handleEvent(row.code, reinterpret_cast<MWORD>(u"BTN_X"), boxes.open.back());
        EXPECT_TRUE(boxes.openBoxes().empty());
        EXPECT_EQ(row.shutdowns, boxes.shutdowns);
        EXPECT_EQ(row.heard, application.calls);
    }
}

TEST_F(DialogCommandsTest, ABoxThatCannotOpenIsLoggedAndTheCommandEnds)
{
    BoxPanel boxes(panel);
    boxes.missing = true;
    // A null result tells the caller that there is no command to keep or to answer.
    EXPECT_EQ(nullptr, UIMessage::open(&boxes, String(u"NOTE")));
    EXPECT_EQ(nullptr, UIShutdownConfirm::open(&boxes, nullptr));
    // A confirmation that could not be shown must not count as a yes.
    EXPECT_EQ(0, boxes.shutdowns);
    // The shut-down asked for goes on without its notice.
    EXPECT_EQ(nullptr, UIShutdown::open(&boxes, &application, nullptr));
    EXPECT_EQ(std::vector<std::string>{"close"}, application.calls);
    for (const char* line : {"UIMessage: no message box NOTE", "UIShutdownConfirm: no message box SHUTDOWN_CONFIRM",
                             "UIShutdown: no message box SHUTDOWN"})
        EXPECT_NE(std::string::npos, logText().find(line)) << line;
}

// The command that only closes its dialog: every answer, the program's end too, closes it, and the command goes
// (the leak check sees one that stays).
TEST_F(DialogCommandsTest, TheClosingCommandClosesItsDialogOnEveryAnswer)
{
    for (int code : {UICommand::EVENT_POSITIVE, UICommand::EVENT_NEGATIVE, UICommand::EVENT_EXIT, 0}) {
        SCOPED_TRACE(code);
        UICloseDialogCommand* command = new UICloseDialogCommand(face);
        // Asked before the answer is sent, because the command no longer exists afterwards.
        EXPECT_TRUE(command->deletesItself());
        MWTComponent* dialog = face->showMsgBox(command, String(u"DLG"), nullptr);
        const int closedBefore = face->closed;
        EXPECT_EQ(1, command->handleEvent(code, 0, dialog));
        EXPECT_EQ(closedBefore + 1, face->closed);
        EXPECT_TRUE(face->openBoxes().empty());
    }
}

// The route computation's waiting box: opened for a listener, which hears 3; an answer other than 4, or the
// computation's end, closes it.
class OpeningListener : public Listener {
public:
    // Keeps only the first word, which carries the event code, and ignores the sender and the
    // rest.
    int notification(ListenerSupport*, MWORD w1, MWORD, MWORD, MWORD, MWORD, MWORD) override
    {
        heard.push_back(static_cast<int>(w1));
        return 0;
    }
    std::vector<int> heard;
};

TEST_F(DialogCommandsTest, TheRouteBoxOpensForItsListenerAndClosesOnEveryAnswerButFour)
{
    struct Row {
        const char* name;
        int code;  // the answer; -1: the computation ends instead
        bool closes;
    };
    const Row rows[] = {
        {"ok keeps it", UICommand::EVENT_POSITIVE, false},
        {"cancel", UICommand::EVENT_NEGATIVE, true},
        {"exit", UICommand::EVENT_EXIT, true},
        {"computed", -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before the box is opened, so the last check of the row covers everything that
        // closes during it.
        const int closedBefore = face->closed;
        // Lives on the stack, unlike the commands above, so it must not delete itself when it
        // closes its dialog and can be asked for its state afterwards.
        UIComputeRouteBox box(face);
        OpeningListener listener;
        box.start(&listener);
        ASSERT_EQ((std::vector<std::u16string>{u"COMPUTE_ROUTE"}), face->openBoxes()) << "no text";
        EXPECT_EQ(std::vector<int>{UIComputeRouteBox::EVENT_OPENED}, listener.heard);
        MWTComponent* shown = box.getBox();
        ASSERT_NE(nullptr, shown);
        if (row.code < 0)
            box.close();
        else
            EXPECT_EQ(1, box.handleEvent(row.code, 0, shown));
        EXPECT_EQ(row.closes, face->openBoxes().empty());
        // Once closed, the command must forget its dialog; while open, it must still return the
        // same one.
        EXPECT_EQ(row.closes ? nullptr : shown, box.getBox());
        // The box closes once only; one still open goes with the command.
        box.close();
        // Sends a closing answer with the old dialog pointer, which by now is closed in every row,
        // so the command must not act on it again.
        box.handleEvent(UICommand::EVENT_NEGATIVE, 0, shown);
        EXPECT_TRUE(face->openBoxes().empty());
        // One close in total for each row. For "cancel" the answer makes it and the two later
        // calls add nothing; for "ok keeps it" the answer adds none and the explicit close makes
        // it.
        EXPECT_EQ(closedBefore + 1, face->closed);
    }
}

} // namespace
