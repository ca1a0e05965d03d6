// The receiver of a location choice opened by an input panel: the choice's answer goes back to that panel as a skin
// event, and the forwarder stays for the panel's next choice.
#pragma once

#include "peloxmc/UIRequestCommand.h"

class MWTComponent;

class UIEventForwarder : public UIRequestCommand {
public:
    // The skin events the target receives, with itself as the source: a location chosen (the location record as
    // the argument), the choice cancelled.
    static constexpr int EVENT_CHOSEN = 7;
    static constexpr int EVENT_CANCELLED = 8;

    // Keeps target (not owned), the input panel that opens the choice; starts no request.
    UIEventForwarder(CommandPanel* panel, MWTComponent* target);
    ~UIEventForwarder() override;

    // Code 4 sends the target EVENT_CHOSEN with value (the chosen location) as the argument, code 5 sends
    // EVENT_CANCELLED; both answer 1 and keep the forwarder. Any other code is a request command's event, which ends
    // the forwarder.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;
    // Answers 1 (the forwarder ends) unless it is in the end state 9.
    int process(int kind, MWORD a, MWORD b, MWORD c, MWORD d) override;

    MWTComponent* getTarget() const { return target; }

private:
    MWTComponent* target;
};
