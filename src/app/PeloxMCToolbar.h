// The client's toolbar: the pen toolbar's map buttons and the client's own, which switch between the two toolbars
// ("TBAR" and "TBAR2", one shown at a time), reopen the result lists, set the route's points from a list or the map,
// calculate the route, start and stop navigation, keep and delete places, open the address search and bring the
// satellite picture forward; its buttons are enabled while the main panel can run their commands.
#pragma once

#include "peloxmc/MPenToolBar.h"

class PeloxMCPanel;
class SatImage;

class PeloxMCToolbar : public MPenToolBar {
public:
    // The toolbar's mode while it is hidden in favour of the other one, and while it shows.
    static constexpr int MODE_HIDDEN = 2;
    static constexpr int MODE_SHOWN = 0;

    PeloxMCToolbar() = default;
    // The pen toolbar's set-up, then the buttons whose state follows the panel, brought into step with it.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A release on one of the client's buttons goes to the open dialog over the map (which acts when it has a
    // button of that name), else to onButton; the buttons follow the panel afterwards. The rest as the pen toolbar
    // handles it; a release or exit elsewhere first sends the picture "TOFRONT" brought forward back.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // A press on the toolbar leaves the focus where it is (a list keeps it, so that its delete button stays usable).
    bool dispatchMouseEvent(Event& event, bool inside) override;
    // The buttons "BTN_CALC", "RESULTLIST", "BACK", "BTN_DEL", "FORWARD" and "PLAYPAUSE" enabled exactly while the
    // panel can run their command, "RESULTLIST" selected while the result area shows. Nothing without a result area.
    void updateButtons();
    // The command of the client's button of that name.
    void onButton(const String& name);

    int getMode() const { return mode; }
    // Selects or deselects a button (none: nothing) and repaints it.
    static void select(MWTComponent* button, bool on);

    PeloxMCToolbar(const PeloxMCToolbar&) = delete;
    PeloxMCToolbar& operator=(const PeloxMCToolbar&) = delete;

private:
    PeloxMCPanel* mainPanel() const;
    // The button of that name among the toolbar's children, made from the skin when it declares it.
    MWTComponent* button(const MCHAR* name);
    // The other toolbar shown in place of the one that shows.
    void switchToolbars();
    // "BTN_START", "BTN_VIA", "BTN_DEST": the list of places the result area shows takes the release as one of its
    // own button of that name (its chosen place becomes the point); without such a list the map's selected
    // position becomes the point.
    void routePoint(const String& name);
    void navigate();
    void showResultList();
    // Closes the dialog of that name through its command when it shows; false when it does not.
    bool closeShownDialog(const MCHAR* id);
    // The picture "TOFRONT" brought forward back at a new picture's level, and forgotten.
    void sendImageBack();

    // The toolbar whose mode flips between MODE_HIDDEN and MODE_SHOWN, and the other one; not owned. Looked up at
    // the first switch.
    PeloxMCToolbar* firstToolbar = nullptr;
    PeloxMCToolbar* secondToolbar = nullptr;
    int mode = MODE_SHOWN;
    // The buttons that follow the panel's state, or null; not owned.
    MWTComponent* navigationButton = nullptr;
    MWTComponent* calculateButton = nullptr;
    MWTComponent* resultListButton = nullptr;
    MWTComponent* deleteButton = nullptr;
    // The satellite picture "TOFRONT" brought forward until the pen lifts, or null; not owned.
    SatImage* frontImage = nullptr;
};
