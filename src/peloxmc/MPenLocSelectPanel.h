// The touch front-end's panel "LCSELECT": the places a search found, one of which the user picks (the city of a
// search around a city, when the city's name is not unique).
#pragma once

#include "peloxmc/MCDialog.h"

class MLocationTable;
class MMCPanel;

class MPenLocSelectPanel : public MCDialog {
public:
    // Map scale of a centring on a row.
    static constexpr int CENTRE_SCALE = 70;
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_ESCAPE = 27;
    static constexpr int KEY_SOFT_ENTER = 164;
    static constexpr int KEY_SOFT_ESCAPE = 165;

    // Focusable and kept for the next opening.
    MPenLocSelectPanel();

    // The map widget's skin, then the table "LIST_RESULTS", which reports to the panel.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A row selected centres the map on its place; "BTN_SEARCH", Enter and 164 choose; "BTN_CANCEL", Escape and
    // 165 cancel.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each opening: resetInput.
    void onShow() override { resetInput(); }

    // The pen input screen mode; the table lists the places of the current results anew (no map points, no
    // symbols), selects the first and takes the focus.
    virtual void resetInput();
    // ok with a place selected: the receiver gets 4 with a location record named "-" at that place (degrees;
    // the receiver's); otherwise 5.
    virtual void choose(bool ok);

    MLocationTable* table = nullptr;

private:
    MMCPanel* mainPanel();
};
