// The command that opens the dynamic map the start parameter "dmep" names, once the main map panel has its painter,
// and shows it over the map.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class PeloxMCPanel;

// States: 0 while the map is being opened, 1 once it is open. The opening's completion (on the session's thread)
// is handed to the UI thread, where deliver runs under the locks of a step.
class UIDMEP : public UIRequestCommand {
public:
    // Steps: a report of the opening (a code, b value, c non-zero when an error is recorded), and the completion
    // handed to the UI thread.
    static constexpr int KIND_REPORT = 3;
    static constexpr int KIND_HANDED_OVER = 4;
    // Report codes: a state (the value) to take, and the opening's completion.
    static constexpr int CODE_STATE = 0;
    static constexpr int CODE_COMPLETED = 1;

    // State 0; a fresh request, with which the panel opens the dynamic map.
    explicit UIDMEP(PeloxMCPanel* panel);
    ~UIDMEP() override;
    // It ends with its opening.
    bool deletesItself() const override { return true; }

    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;
    // One report: CODE_STATE takes value as the state. In state 0, CODE_STATE opens the map again with a fresh
    // request (answers 0); CODE_COMPLETED logs a failed opening (answers 1) or shows the map and goes to state 1
    // (answers 1). In state 1 the report is logged as not implemented (answers 0). Non-zero ends the command.
    int deliver(int code, int value, bool failed);
    // Runs deliver under the locks of a step on the calling thread; the command may be gone when this returns.
    void report(int code, int value, bool failed) { step(KIND_REPORT, code, value, failed ? 1 : 0, 0); }

    UIDMEP(const UIDMEP&) = delete;
    UIDMEP& operator=(const UIDMEP&) = delete;

private:
    PeloxMCPanel* mapPanel;
};
