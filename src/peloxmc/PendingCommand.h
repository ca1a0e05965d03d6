// A skin event kept to be replayed on a panel later, on the UI thread. Its target is watched while it waits, so
// that a widget deleted before the replay is never reached; the replay travels as a key into a table of live
// pending commands.
#pragma once

#include "mwt/SkinRP.h"
#include "platform/PlatformTypes.h"

class Event;
class MWTComponent;
class Object;

class PendingCommand {
public:
    // The event handleSkinEvent (id, source, x, y, flag, arg, event) for target; target must be in a widget tree.
    PendingCommand(MWTComponent* target, int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                   Event* event);
    ~PendingCommand();

    // Hands the command over to the UI thread, where it runs and is freed; freed at once when it cannot be posted.
    static bool post(PendingCommand* command);

    PendingCommand(const PendingCommand&) = delete;
    PendingCommand& operator=(const PendingCommand&) = delete;

private:
    static void run(MWORD key);

    // Kept among the panel's waiting records: the target's deletion clears its target.
    SkinRP::PostedEvent* record = nullptr;
};
