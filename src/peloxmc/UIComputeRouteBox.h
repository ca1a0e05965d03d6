// The waiting box shown while a route is computed: "COMPUTE_ROUTE" opened for a listener, closed when the
// computation ends or the user answers the box.
#pragma once

#include "peloxmc/UICommand.h"

class Listener;

class UIComputeRouteBox : public UICommand {
public:
    // The event the listener is sent once the box is open.
    static constexpr int EVENT_OPENED = 3;

    explicit UIComputeRouteBox(CommandPanel* panel);
    // Closes a box still open.
    ~UIComputeRouteBox() override;

    // Opens "COMPUTE_ROUTE" (no text) for this command, keeps it and notifies listener (not owned; may be null)
    // with EVENT_OPENED as its first word.
    void start(Listener* listener);
    // Closes the kept box, if any, and forgets it.
    void close();
    // Any event but 4 closes the box. Answers 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

    MWTComponent* getBox() const { return box; }

private:
    MWTComponent* box = nullptr;
};
