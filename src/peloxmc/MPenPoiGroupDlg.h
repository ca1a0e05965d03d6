// The pen dialog of the point-of-interest groups: the check-box table of the groups with OK and Cancel. Both apply
// the choice (stored in "hidelayers" and sent as layer switches); only the code to the command differs.
#pragma once

#include "peloxmc/MCDialog.h"

class ClientConfig;
class MDMapManager;
class PoiGroupList;
class PoiGroupTable;

class MPenPoiGroupDlg : public MCDialog {
public:
    // Kept by the panel for the next opening.
    MPenPoiGroupDlg();

    // The map widget's set-up, then the table "LIST_RESULTS" and the OK button "BTN_OK".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Cancel applies and reports 5; the OK button (while enabled) and the soft key 165 apply and report 4; the soft
    // key 164 does nothing.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the dialog is on top: resetInput.
    void onShow() override { resetInput(); }

    // The table takes the focus.
    virtual void resetInput();
    // Shows the dialog with the groups' states read again from "hidelayers".
    virtual void showGroups();
    // Applies the choice, then reports 4 (ok) or 5 to the command.
    virtual void close(bool ok);

    // The groups with their current states (null without the table).
    PoiGroupList* getGroups();

    // The choice as it stands: "hidelayers" set and, with a dynamic map manager holding a map command API, the
    // layers of the hidden groups disabled and those of the shown ones enabled.
    void applySelection();

    PoiGroupTable* table = nullptr;
    MWTComponent* okButton = nullptr;
    // The dynamic map manager of the panel that opens the dialog (borrowed; none: the choice is only stored).
    MDMapManager* dmapManager = nullptr;

private:
    // The client's configuration, or null outside the client application.
    ClientConfig* config();
};
