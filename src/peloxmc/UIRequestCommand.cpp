// A UI command that owns one service request and moves through a state machine: completions of its request, dialog
// events and steps posted to the UI thread each run one step.
#include "peloxmc/UIRequestCommand.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "mapplication/MApplication.h"
#include "mawt/Toolkit.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mutil/Request.h"
#include "mwt/SkinRP.h"
#include "peloxmc/CommandPanel.h"
#include "platform/os/Clock.h"

namespace {

constexpr int LOG_ERROR = 4;

// A live command, the threads of the entries that hold it (once per entry), whether it finished, whether it is
// withdrawn (its destructor runs, or its owner let it go) and whether its owner let it go while a step of another
// thread still ran in it.
struct Live {
    UIRequestCommand* command;
    std::vector<std::thread::id> holders;
    bool finished;
    bool withdrawn;
    bool orphaned;
};

// A step posted to the UI thread: the command by its key, and the step's arguments.
struct PostedStep {
    MUWORD key;
    int kind;
    MWORD a, b, c, d;
};

// The table of live commands, by keys that are never reused.
struct LiveTable {
    std::mutex mutex;
    // Told whenever an entry leaves a command.
    std::condition_variable left;
    std::unordered_map<MUWORD, Live> commands;
    MUWORD nextKey = 1;
    // Steps posted and not run yet, by numbers that are never reused: one that the toolkit drops unrun (its window
    // went first) goes with its command.
    std::unordered_map<MUWORD, PostedStep> steps;
    MUWORD nextStep = 1;
};

// How long a command that goes waits for the steps other threads run in it, and how often it looks at the clock.
constexpr int ENTRY_WAIT_MS = 5000;
constexpr int ENTRY_WAIT_STEP_MS = 10;

LiveTable& liveTable() {
    static LiveTable* table = new LiveTable;
    return *table;
}

MUWORD enter(UIRequestCommand* command) {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    const MUWORD key = t.nextKey++;
    t.commands[key] = Live{command, {}, false, false, false};
    return key;
}

// Nobody owns the command any more: it finished, or its owner let it go while a step of another thread ran in it.
// The last entry that leaves it deletes it.
bool ownerless(const Live& live) { return live.orphaned || (live.finished && !live.withdrawn); }

// Under the table's lock (held): waits up to ENTRY_WAIT_MS on the platform clock for the entries of other threads
// in the withdrawn command of key to leave. Answers whether none is left.
bool awaitOthers(LiveTable& t, std::unique_lock<std::mutex>& held, MUWORD key) {
    const std::thread::id me = std::this_thread::get_id();
    const auto idle = [&] {
        const std::vector<std::thread::id>& holders = t.commands.at(key).holders;
        return std::all_of(holders.begin(), holders.end(), [&](std::thread::id h) { return h == me; });
    };
    // Counted on the platform clock, which tests move on; woken in short steps to look at it.
    const uint64_t deadline = plat::tickMillis() + ENTRY_WAIT_MS;
    while (!idle() && plat::tickMillis() < deadline)
        t.left.wait_for(held, std::chrono::milliseconds(ENTRY_WAIT_STEP_MS));
    if (idle())
        return true;
    Log::getLog()->log(String("UIRequestCommand: a step still runs as the command goes"), LOG_ERROR);
    return false;
}

// The command of key, with one more entry holding it; null when it is gone or finished.
UIRequestCommand* hold(MUWORD key) {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    auto it = t.commands.find(key);
    if (it == t.commands.end() || it->second.finished || it->second.withdrawn)
        return nullptr;
    it->second.holders.push_back(std::this_thread::get_id());
    return it->second.command;
}

// Under the table's lock: forgets the steps posted for the command of key.
void dropSteps(LiveTable& t, MUWORD key) {
    for (auto it = t.steps.begin(); it != t.steps.end();)
        it = it->second.key == key ? t.steps.erase(it) : std::next(it);
}

// Drops a reference the command gave up. A request nobody else holds and nobody completed ends as cancelled, so
// that it may go.
void dropReference(Request* r) {
    if (!r->isProcessed() && r->getRefCount() == 1)
        r->setProcessed(0, nullptr);
    r->release();
}

} // namespace

UIRequestCommand::UIRequestCommand(CommandPanel* owner) : UICommand(owner), key(enter(this)) {
    SkinRP* root = owner ? owner->getRootPanel() : nullptr;
    if (root && root->appContext && root->appContext->instanceof(OID_MAPPLICATION))
        application = static_cast<MApplication*>(root->appContext);
}

UIRequestCommand::~UIRequestCommand() { withdraw(); }

void UIRequestCommand::withdraw() {
    {
        LiveTable& t = liveTable();
        std::unique_lock<std::mutex> held(t.mutex);
        auto it = t.commands.find(key);
        if (it != t.commands.end()) {
            // No new entry; the steps running on other threads end first (a step of this thread is the caller).
            it->second.withdrawn = true;
            awaitOthers(t, held, key);
            t.commands.erase(key);
            dropSteps(t, key);
        }
    }
    // The listener goes first, so that the request notifies nobody afterwards.
    if (Request* r = request) {
        request = nullptr;
        r->setListener(this, false);
        dropReference(r);
    }
    dropRetired();
}

bool UIRequestCommand::instanceof(int classId) const { return UICommand::instanceof(classId); }

int UIRequestCommand::handleEvent(int code, MWORD value, MWTComponent* source) {
    if (!holdEntry())
        return 1;
    Request* detached = nullptr;
    lockCommand();
    retireOwned(true, &detached);
    unlockCommand();
    // The request loses the listener here, after a completion already on its way has ended.
    dropRetired();
    // As a completion does: a deletion under the widget tree's lock would wait for this event in vain.
    processUnderTreeLock(KIND_EVENT, static_cast<MWORD>(code), value, reinterpret_cast<MWORD>(source),
                         reinterpret_cast<MWORD>(detached));
    return 1;
}

int UIRequestCommand::notification(ListenerSupport* source, MWORD, MWORD, MWORD, MWORD, MWORD, MWORD) {
    if (!holdEntry())
        return 0;
    lockCommand();
    Request* taken = request && static_cast<ListenerSupport*>(request) == source ? request : nullptr;
    if (taken)
        request = nullptr;
    unlockCommand();
    if (!taken) {
        leaveEntry();
        return 0;
    }
    // This thread is the one notifying: the removal does not wait for itself.
    taken->setListener(this, false);
    processUnderTreeLock(KIND_COMPLETED, 0, 0, 0, reinterpret_cast<MWORD>(taken));
    taken->release();
    return 1;
}

bool UIRequestCommand::processUnderTreeLock(int kind, MWORD a, MWORD b, MWORD c, MWORD d) {
    SkinRP* root = panel ? panel->getRootPanel() : nullptr;
    const MUWORD own = key;
    leaveEntry();
    // Nothing of this object is touched from here on: only the command found again by its key.
    if (root)
        root->lock();
    UIRequestCommand* self = hold(own);
    if (self) {
        self->lockCommand();
        self->processLocked(kind, a, b, c, d);
        self->unlockCommand();
    }
    if (root)
        root->unlock();
    if (!self)
        return false;
    self->dropRetired();
    self->leaveEntry();
    return true;
}

int UIRequestCommand::postProcess(int kind, MWORD a, MWORD b, MWORD c, MWORD d) {
    return postStep(key, kind, a, b, c, d);
}

int UIRequestCommand::postStep(MUWORD key, int kind, MWORD a, MWORD b, MWORD c, MWORD d) {
    LiveTable& t = liveTable();
    MUWORD number;
    {
        std::lock_guard<std::mutex> held(t.mutex);
        // A command that is gone takes no step.
        auto it = t.commands.find(key);
        if (it == t.commands.end() || it->second.withdrawn)
            return 0;
        number = t.nextStep++;
        t.steps.emplace(number, PostedStep{key, kind, a, b, c, d});
    }
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && toolkit->invokeLater(nullptr, &UIRequestCommand::runPosted, static_cast<MWORD>(number)))
        return 0;
    Log::getLog()->log(String("UIRequestCommand::postProcess: step not posted"), LOG_ERROR);
    std::lock_guard<std::mutex> held(t.mutex);
    t.steps.erase(number);
    return 0;
}

void UIRequestCommand::runPosted(MWORD number) {
    PostedStep posted;
    {
        LiveTable& t = liveTable();
        std::lock_guard<std::mutex> held(t.mutex);
        auto it = t.steps.find(static_cast<MUWORD>(number));
        if (it == t.steps.end())
            return;
        posted = it->second;
        t.steps.erase(it);
    }
    if (UIRequestCommand* command = hold(posted.key)) {
        if (!command->isFinished())
            command->process(posted.kind, posted.a, posted.b, posted.c, posted.d);
        command->dropRetired();
        command->leaveEntry();
    }
}

int UIRequestCommand::step(int kind, MWORD a, MWORD b, MWORD c, MWORD d) {
    // As a completion does, the widget tree's lock is awaited holding no entry: the command may be deleted under
    // that lock meanwhile (it would wait for this step in vain), and is then found gone by its key.
    const MUWORD own = key;
    SkinRP* root = panel ? panel->getRootPanel() : nullptr;
    if (root)
        root->lock();
    if (!hold(own)) {
        if (root)
            root->unlock();
        return 1;
    }
    lockCommand();
    const int finished = processLocked(kind, a, b, c, d);
    unlockCommand();
    if (root)
        root->unlock();
    dropRetired();
    leaveEntry();
    return finished;
}

Request* UIRequestCommand::newRequest() {
    lockCommand();
    retireOwned(true, nullptr);
    Request* fresh = new Request();
    fresh->setListener(this, true);
    request = fresh;
    unlockCommand();
    if (!heldByMe())
        dropRetired();
    return fresh;
}

Request* UIRequestCommand::detachRequest(bool release) {
    Request* taken = nullptr;
    lockCommand();
    retireOwned(release, &taken);
    unlockCommand();
    if (!heldByMe())
        dropRetired();
    return taken;
}

Request* UIRequestCommand::getRequest() {
    lockCommand();
    Request* r = request;
    unlockCommand();
    return r;
}

int UIRequestCommand::liveCount() {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    return static_cast<int>(t.commands.size());
}

bool UIRequestCommand::isLiveKey(MUWORD key) {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    return t.commands.count(key) != 0;
}

bool UIRequestCommand::deleteLive(MUWORD key) {
    UIRequestCommand* command = nullptr;
    {
        LiveTable& t = liveTable();
        std::unique_lock<std::mutex> held(t.mutex);
        auto it = t.commands.find(key);
        if (it == t.commands.end() || it->second.withdrawn)
            return false;
        // Withdrawn here, so that a deletion posted for a finished command leaves it to this call.
        it->second.withdrawn = true;
        // A step of another thread that does not end in time keeps the command: the last entry deletes it, as it
        // does a finished one, instead of this call freeing it under that step.
        if (!awaitOthers(t, held, key)) {
            t.commands.at(key).orphaned = true;
            return true;
        }
        command = t.commands.at(key).command;
    }
    delete command;
    return true;
}

void UIRequestCommand::closeDialog() {
    MWTComponent* shown = dialog;
    dialog = nullptr;
    if (shown && panel)
        panel->closeDlg(shown, true);
}

void UIRequestCommand::lockCommand() {
    lock.lock();
    if (lockDepth++ == 0)
        lockOwner.store(std::this_thread::get_id());
}

void UIRequestCommand::unlockCommand() {
    if (--lockDepth == 0)
        lockOwner.store(std::thread::id());
    lock.unlock();
}

bool UIRequestCommand::heldByMe() const { return lockOwner.load() == std::this_thread::get_id(); }

bool UIRequestCommand::isFinished() {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    auto it = t.commands.find(key);
    return it == t.commands.end() || it->second.finished || it->second.withdrawn;
}

bool UIRequestCommand::holdEntry() {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    auto it = t.commands.find(key);
    if (it == t.commands.end() || it->second.finished || it->second.withdrawn)
        return false;
    it->second.holders.push_back(std::this_thread::get_id());
    return true;
}

void UIRequestCommand::leaveEntry() {
    {
        LiveTable& t = liveTable();
        std::lock_guard<std::mutex> held(t.mutex);
        auto it = t.commands.find(key);
        if (it == t.commands.end())
            return;
        std::vector<std::thread::id>& holders = it->second.holders;
        auto mine = std::find(holders.begin(), holders.end(), std::this_thread::get_id());
        if (mine != holders.end())
            holders.erase(mine);
        t.left.notify_all();
        // A command whose destructor runs is deleted by its owner.
        if (!ownerless(it->second) || !holders.empty())
            return;
    }
    // Dialogs call their command on the UI thread: a command that finished elsewhere goes there, between two of
    // their events, never under one that is on its way.
    Toolkit* toolkit = Toolkit::getDefaultToolkit();
    if (toolkit && !toolkit->isUIThread() &&
        toolkit->invokeLater(nullptr, &UIRequestCommand::runDeletion, static_cast<MWORD>(key)))
        return;
    destroy(key);
}

void UIRequestCommand::runDeletion(MWORD key) { destroy(static_cast<MUWORD>(key)); }

void UIRequestCommand::destroy(MUWORD key) {
    UIRequestCommand* command = nullptr;
    {
        LiveTable& t = liveTable();
        std::lock_guard<std::mutex> held(t.mutex);
        auto it = t.commands.find(key);
        if (it == t.commands.end() || !ownerless(it->second) || !it->second.holders.empty())
            return;
        command = it->second.command;
        t.commands.erase(it);
        dropSteps(t, key);
    }
    // The owned request loses the listener while the whole command still stands: a completion on its way ends
    // before the destructors run.
    command->lockCommand();
    command->retireOwned(true, nullptr);
    command->unlockCommand();
    command->dropRetired();
    delete command;
}

int UIRequestCommand::processLocked(int kind, MWORD a, MWORD b, MWORD c, MWORD d) {
    if (isFinished())
        return 0;
    const int finished = process(kind, a, b, c, d);
    // Marked before the command lock goes: a step waiting for it must find the command finished.
    if (finished)
        finish();
    return finished;
}

void UIRequestCommand::finish() {
    LiveTable& t = liveTable();
    std::lock_guard<std::mutex> held(t.mutex);
    auto it = t.commands.find(key);
    if (it != t.commands.end())
        it->second.finished = true;
}

void UIRequestCommand::retireOwned(bool release, Request** taken) {
    Request* r = request;
    request = nullptr;
    if (taken)
        *taken = r;
    if (!r)
        return;
    // The entry holds a reference of its own; with release false the command's reference is the caller's.
    if (!release)
        r->addRef();
    retired.push_back(Retired{r});
}

void UIRequestCommand::dropRetired() {
    // A step nested in another on this thread (a request completed at once) leaves them to the outer one.
    if (heldByMe())
        return;
    lockCommand();
    std::vector<Retired> gone;
    gone.swap(retired);
    unlockCommand();
    for (const Retired& entry : gone) {
        entry.request->setListener(this, false);
        dropReference(entry.request);
    }
}
