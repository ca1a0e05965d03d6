// A skin event kept to be replayed on a panel later, on the UI thread.
#include "peloxmc/PendingCommand.h"

#include <mutex>
#include <unordered_map>

#include "mawt/Toolkit.h"
#include "mwt/MWTComponent.h"

namespace {

// The pending commands posted to the UI thread, by keys that are never reused.
struct PendingTable {
    std::mutex mutex;
    std::unordered_map<MUWORD, PendingCommand*> commands;
    MUWORD nextKey = 1;
};

PendingTable& pendingTable() {
    // The table is allocated once and never deleted, so it stays usable even while other statics
    // are being destroyed at exit.
    static PendingTable* table = new PendingTable;
    return *table;
}

} // namespace

PendingCommand::PendingCommand(MWTComponent* target, int id, MWTComponent* source, int x, int y, bool flag,
                               Object* arg, Event* event) {
    SkinRP* panel = target ? target->skinRP : nullptr;
    // Without a panel the record stays null; such a command can still be posted, and run then
    // frees it without replaying anything.
    if (!panel)
        return;
    record = new SkinRP::PostedEvent{target, id, source, x, y, flag, arg, event, panel};
    panel->keepPosted(record);
}

PendingCommand::~PendingCommand() {
    if (!record)
        return;
    record->panel->claimPosted(record);
    delete record;
}

bool PendingCommand::post(PendingCommand* command) {
    PendingTable& t = pendingTable();
    MUWORD key;
    {
        std::lock_guard<std::mutex> held(t.mutex);
        key = t.nextKey++;
        // The entry must be in the table before invokeLater, because the UI thread may run the key
        // before that call returns.
        t.commands[key] = command;
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && toolkit->invokeLater(nullptr, &PendingCommand::run, static_cast<MWORD>(key)))
        return true;
    {
        std::lock_guard<std::mutex> held(t.mutex);
        t.commands.erase(key);
    }
    delete command;
    return false;
}

void PendingCommand::run(MWORD key) {
    PendingCommand* command = nullptr;
    {
        PendingTable& t = pendingTable();
        std::lock_guard<std::mutex> held(t.mutex);
        auto it = t.commands.find(static_cast<MUWORD>(key));
        // A key that is no longer in the table ends the run without touching any command.
        if (it == t.commands.end())
            return;
        command = it->second;
        t.commands.erase(it);
    }
    SkinRP::PostedEvent* r = command->record;
    // Taking the record away keeps the destructor from claiming and freeing it, since it is still
    // needed below.
    command->record = nullptr;
    delete command;
    if (!r)
        return;
    // The table's lock is already released here, so the handler may post further commands without
    // deadlock. When the claim fails the event is dropped, but the record is still freed.
    if (r->panel->claimPosted(r)) {
        MWTComponent::DispatchScope dispatch;
        r->target->handleSkinEvent(r->id, r->source, r->x, r->y, r->flag, r->arg, r->event);
    }
    delete r;
}
