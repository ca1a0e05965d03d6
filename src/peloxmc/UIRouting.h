// The command behind the route description: moves the map to the route segment the user chose, and closes the
// description on any other event.
#pragma once

#include "peloxmc/UICommand.h"

class MMCPanel;

class UIRouting : public UICommand {
public:
    bool deletesItself() const override { return !kept; }
    // The dialog's event that a segment was chosen (argument: its index).
    static constexpr int EVENT_SEGMENT = 101;

    // kept: the panel keeps the command (it is not deleted when the description closes).
    UIRouting(MMCPanel* panel, bool kept);
    // The panel's own routing command.
    static UICommand* create(MMCPanel* panel);

    // 101 shows the segment of argument; any other code closes the dialog through the panel and ends the command
    // (unless the panel keeps it). Answers 1.
    int handleEvent(int code, MWORD argument, MWTComponent* dialog) override;
    // Moves the map to segment index of the current route: the stretch to the next segment's point fitted with a
    // margin and widened to 120 percent, or (the last segment, or one whose end is its start) the view centred on
    // its point. Answers 1 when it moved the map, 0 without route segments or for an index outside the route.
    virtual int showSegment(int index);

private:
    MMCPanel* mmcPanel;
    bool kept;
};
