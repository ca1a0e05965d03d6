// The command that makes sure the client is online before a panel command runs.
#include "peloxmc/UITrafficInfo.h"

#include "mutil/Request.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/ConnectionPanel.h"
#include "peloxmc/PendingCommand.h"
#include "peloxmc/UIPersistentConnect.h"

UITrafficInfo::UITrafficInfo(CommandPanel* owner, ConnectionPanel* connectionPanel)
    : UIRequestCommand(owner), connections(connectionPanel) {
    // It deletes itself once the connection's outcome came, and reports to the panel until then: the panel ends it
    // when the panel goes first.
    if (owner)
        owner->keepConnectKey(getKey());
}

UITrafficInfo::~UITrafficInfo() {
    withdraw();
    delete pending;
}

void UITrafficInfo::start(PendingCommand* command) {
    lockCommand();
    delete pending;
    pending = command;
    unlockCommand();
    step(KIND_ENTER, connections && connections->isOnline() ? REPLAY : CONNECTING, 0, 0, 0);
}

void UITrafficInfo::connect(Request* request) {
    UIPersistentConnect* connecting =
        new UIPersistentConnect(panel, connections ? connections->getConnectionCommand() : nullptr, nullptr, request);
    connecting->start();
}

int UITrafficInfo::process(int kind, MWORD a, MWORD, MWORD, MWORD d) {
    switch (kind) {
    case KIND_ENTER:
        return enter(static_cast<int>(a));
    case KIND_COMPLETED:
        if (state != CONNECTING)
            return 0;
        // Only a connection that stayed offline drops the command; a failed one (-1) still replays it.
        return enter(reinterpret_cast<Request*>(d)->status == 0 ? GIVE_UP : REPLAY);
    default:
        return 0;
    }
}

int UITrafficInfo::enter(int newState) {
    state = newState;
    closeDialog();
    switch (newState) {
    case CONNECTING:
        connect(newRequest());
        return 0;
    case REPLAY: {
        PendingCommand* replayed = pending;
        pending = nullptr;
        if (replayed)
            PendingCommand::post(replayed);
        // Nothing is left to do: the command goes.
        return 1;
    }
    case GIVE_UP:
        delete pending;
        pending = nullptr;
        return 1;
    default:
        return 0;
    }
}
