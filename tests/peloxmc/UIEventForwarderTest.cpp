// The receiver of an input panel's location choice: the choice's answers reach the panel as skin events and the
// receiver stays for the next choice; any other answer ends it.
#include <gtest/gtest.h>

#include <vector>

#include "peloxmc/MMCBookmarks.h"
#include "peloxmc/UIEventForwarder.h"
#include "CommandPanelFixture.h"

namespace {

// An input panel that records the skin events it receives.
class RecordingTarget : public MWTComponent {
public:
    // The arguments the forwarder is answerable for; the coordinates and the flag are dropped. The
    // pointers are kept for comparing, not for use after the choice.
    struct Heard {
        int id;
        MWTComponent* source;
        Object* arg;
    };
    int handleSkinEvent(int id, MWTComponent* source, int, int, bool, Object* arg, Event*) override
    {
        heard.push_back({id, source, arg});
        return 1;
    }
    std::vector<Heard> heard;
};

class UIEventForwarderTest : public CommandPanelFixture {};

TEST_F(UIEventForwarderTest, OkAndCancelReachTheTargetAndTheForwarderStays)
{
    struct Row {
        const char* name;
        int code;
        bool withLocation;
        int event;
    };
    const Row rows[] = {
        {"ok", UICommand::EVENT_POSITIVE, true, UIEventForwarder::EVENT_CHOSEN},
        {"cancel", UICommand::EVENT_NEGATIVE, false, UIEventForwarder::EVENT_CANCELLED},
        // The same forwarder serves the next choice.
        {"ok again", UICommand::EVENT_POSITIVE, true, UIEventForwarder::EVENT_CHOSEN},
    };
    RecordingTarget target;
    UIEventForwarder* forwarder = new UIEventForwarder(face, &target);
    // Taken while the forwarder lives: the key can still be asked about once the object is gone,
    // the pointer cannot.
    const MUWORD key = forwarder->getKey();
    EXPECT_EQ(nullptr, forwarder->getRequest()) << "no request is started";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        target.heard.clear();
        MMCBookmarks location;
        MWTComponent* choice = face->showMsgBox(forwarder, String(u"LCSELECT"), nullptr);
        // The location travels as a pointer inside the MWORD, and a cancel carries 0. The target
        // must get this very address, or null.
        const MWORD value = row.withLocation ? reinterpret_cast<MWORD>(&location) : 0;
        EXPECT_EQ(1, forwarder->handleEvent(row.code, value, choice));
        ASSERT_EQ(1u, target.heard.size());
        EXPECT_EQ(row.event, target.heard[0].id);
        EXPECT_EQ(&target, target.heard[0].source) << "the target is the source";
        EXPECT_EQ(row.withLocation ? &location : nullptr, target.heard[0].arg);
        // Runs any deletion the answer may have queued, so a forwarder that ended itself would be
        // found out by the next check.
        pump();
        EXPECT_TRUE(UIRequestCommand::isLiveKey(key));
        // The test closes the box itself, as the forwarder is used again for the next row.
        face->closeDlg(choice, true);
    }
    // OK and cancel never end it, so its owner has to.
    delete forwarder;
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key));
}

TEST_F(UIEventForwarderTest, AnyOtherAnswerEndsTheForwarderAndTellsTheTargetNothing)
{
    RecordingTarget target;
    UIEventForwarder* forwarder = new UIEventForwarder(face, &target);
    const MUWORD key = forwarder->getKey();
    forwarder->handleEvent(UICommand::EVENT_EXIT, 0, nullptr);
    // The deletion happens by the time the queue has run. From here on only the key may be used,
    // and a delete here would be a second one.
    pump();
    EXPECT_FALSE(UIRequestCommand::isLiveKey(key)) << "deleted itself";
    EXPECT_TRUE(target.heard.empty());
}

} // namespace
