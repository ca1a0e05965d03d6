// A UI command that owns one service request and moves through a state machine: completions of its request, dialog
// events and steps posted to the UI thread each run one step.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "mbase/Mutex.h"
#include "mutil/Listener.h"
#include "peloxmc/UICommand.h"

class MApplication;
class Request;

// Steps and locks. A completion runs process (1, ...) on the completing thread under the root skin panel's lock,
// then the command lock; a dialog event runs process (2, ...) on the UI thread under the same two locks, so that
// both may touch the widget tree; a posted step runs on the UI thread without locks. No path takes the root skin
// panel's lock while holding the command lock.
//
// Lifetime. The command is entered in a table of live commands under a key that is never reused; posted steps
// name it by that key and are dropped once it is gone. Every entry (completion, dialog event, posted step, step)
// holds the command while it runs: a command that finishes (a step answered non-zero) is marked finished at once,
// takes no further step and is deleted when the last entry leaves it: on the UI thread, where dialogs call it, so
// a command that finished on a service thread goes between two dialog events. Requests the command gives up lose its
// listener only once no command lock is held, so that a completion that is on its way can end first. A completion,
// a dialog event and a step wait for the root skin panel's lock holding no entry, and find the command by its key
// once they have it.
// A command deleted directly (a kept one) is withdrawn first: no new entry, and the steps that other threads run in
// it end before it goes (bounded). Derived commands withdraw first in their own destructors, before their parts go.
// A command let go by its key (deleteLive) waits as long for them; one that runs on then keeps the command, and the
// last entry that leaves deletes it, as it does a finished one.
class UIRequestCommand : public UICommand, public Listener {
public:
    // Kinds of process.
    static constexpr int KIND_ENTER = 0;
    static constexpr int KIND_COMPLETED = 1;
    static constexpr int KIND_EVENT = 2;

    // State -1, no request, no dialog; the application of the panel's root skin panel.
    explicit UIRequestCommand(CommandPanel* panel);
    // Withdraws the command (see withdraw).
    ~UIRequestCommand() override;

    bool instanceof(int classId) const override;
    // Detaches and releases the owned request, runs process (2, code, value, dialog, the detached request) and
    // deletes the command when that answers non-zero. Answers 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
    // One step of the state machine; non-zero: the command is finished.
    virtual int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) = 0;
    // Runs process (kind, a, b, c, d) later on the UI thread, without locks; its answer is ignored. Answers 0.
    virtual int postProcess(int kind, MWORD a, MWORD b, MWORD c, MWORD d);
    // The same for the command of key, from any thread; dropped when that command is gone by then.
    static int postStep(MUWORD key, int kind, MWORD a, MWORD b, MWORD c, MWORD d);

    // The owned request's completion (Request::setProcessed): w3 is the request's result, w4 its status.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // Gives up the owned request, then owns a new one (its first reference) that this command listens to.
    Request* newRequest();
    // Gives up the owned request and answers it (null when none); with release false the caller takes over the
    // command's reference.
    Request* detachRequest(bool release);
    // The owned request, or null.
    Request* getRequest();
    int getState() const { return state; }
    // The key of this command in the table of live commands.
    MUWORD getKey() const { return key; }

    // The number of live commands (tests read it).
    static int liveCount();
    // The command of key is still in the table of live commands, finished or not.
    static bool isLiveKey(MUWORD key);
    // Lets the command of key go when it is still live, finished or not, unless its destructor already runs or it was
    // let go before: for the owner of a command that deletes itself, whose panel goes while the command may still
    // run. It is deleted here once the steps that other threads run in it have ended (waited for up to 5 s on the
    // platform clock), else by the last of them as it leaves. Answers whether it let one go. Not from a step of that
    // command.
    static bool deleteLive(MUWORD key);
    // Runs the posted step of number, unless it was forgotten with its command (the toolkit's call-back).
    static void runPosted(MWORD number);

protected:
    // Runs process (kind, a, b, c, d) on the calling thread under the root skin panel's lock and the command lock,
    // as a dialog event does; a non-zero answer finishes the command (it may be gone when this returns). For the
    // derived classes' own starts. Answers process's answer; 1 without a step, the command finished or going.
    int step(int kind, MWORD a, MWORD b, MWORD c, MWORD d);
    // Closes the dialog the command shows (through the panel), when any.
    void closeDialog();
    void lockCommand();
    void unlockCommand();
    // Takes the command out of the table of live commands (completions, events and posted steps pass it by from
    // then on), waits up to 5 s on the platform clock for the steps that other threads run in it, then gives up the
    // owned request (its listener removed first, then the command's reference). Derived commands call it first in
    // their destructors.
    void withdraw();

    Mutex lock;
    int state = -1;
    Request* request = nullptr;
    MWTComponent* dialog = nullptr;
    MApplication* application = nullptr;

private:
    // A request given up: its listener goes, and the reference held here, once no command lock is held.
    struct Retired {
        Request* request;
    };
    bool holdEntry();
    // Leaves an entry; a finished command that no entry holds any more is deleted, on the UI thread.
    void leaveEntry();
    static void runDeletion(MWORD key);
    // Deletes the finished command of key unless an entry holds it.
    static void destroy(MUWORD key);
    // Marks the command finished; it is deleted once no entry holds it.
    void finish();
    // Under the command lock: runs process (kind, a, b, c, d) unless the command finished, and marks it finished
    // when process answers non-zero. Answers process's answer (0 when it did not run).
    int processLocked(int kind, MWORD a, MWORD b, MWORD c, MWORD d);
    // Leaves this thread's entry, waits for the widget tree's lock holding none (the command may be deleted under
    // that lock meanwhile, and is then found gone by its key) and, when the command is still there, runs
    // processLocked under both locks, then gives up the requests it retired and leaves. Answers whether it ran; the
    // command may be gone on return.
    bool processUnderTreeLock(int kind, MWORD a, MWORD b, MWORD c, MWORD d);
    // Under the command lock: gives up the owned request.
    void retireOwned(bool release, Request** taken);
    // Removes the listener from the requests given up and drops their references; no lock may be held.
    void dropRetired();
    bool heldByMe() const;
    bool isFinished();

    const MUWORD key;
    std::vector<Retired> retired;
    // The thread holding the command lock and how often it took it.
    std::atomic<std::thread::id> lockOwner{};
    int lockDepth = 0;
};
