// The object behind one user action that outlives a single event: the receiver of a dialog's events.
#include "peloxmc/UICommand.h"

#include <mutex>
#include <unordered_set>
#include "peloxmc/CommandPanel.h"

namespace {

// Each UICommand enters its address in one mutex-guarded set when it is constructed and takes it
// out when destroyed, so that isLive can judge a bare pointer by lookup alone, without
// dereferencing it.
struct LiveCommands {
    std::mutex mutex;
    std::unordered_set<const UICommand*> commands;
};

LiveCommands& live()
{
    // Allocated on first use and not deleted, so a command destroyed while the program's statics
    // are torn down still finds the table.
    static LiveCommands* table = new LiveCommands;
    return *table;
}

} // namespace

UICommand::UICommand(CommandPanel* owner) : panel(owner), context(owner ? owner->getServiceContext() : nullptr)
{
    LiveCommands& t = live();
    std::lock_guard<std::mutex> held(t.mutex);
    t.commands.insert(this);
}

UICommand::~UICommand()
{
    LiveCommands& t = live();
    std::lock_guard<std::mutex> held(t.mutex);
    t.commands.erase(this);
}

bool UICommand::isLive(const UICommand* command)
{
    LiveCommands& t = live();
    std::lock_guard<std::mutex> held(t.mutex);
    return t.commands.count(command) != 0;
}

int UICommand::handleEvent(int, MWORD, MWTComponent*) { return 0; }

CommandPanel* UICommand::getPanel() { return panel; }
