// The dialog in which the user picks one of several GPS receivers (ports, simulation modes or Bluetooth devices):
// a list of their names, a button that takes the chosen one and one that cancels.
#pragma once

#include "peloxmc/MPenDlg.h"

class List;
class MPenPanel;

class WinGPSSelection : public MPenDlg {
public:
    static constexpr int CLASS_ID = OID_MPENDLG;
    static constexpr int KEY_ENTER = 13;
    static constexpr int KEY_ESCAPE = 27;
    // Codes reported to the command by the buttons.
    static constexpr int CODE_TAKEN = 1;
    static constexpr int CODE_CANCELLED = 0;

    // Cacheable; takes the focus itself while no row has it.
    WinGPSSelection();
    // The map widget's set-up, then the list "LIST_DEVICES".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The buttons report to the command (code 1 taken, 0 cancelled); Enter (on the dialog or confirming the list's
    // row) and Escape only close the dialog.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void onShow() override {}

    // The list holds the names of the null-terminated array in order; the dialog shows with the panel's slider.
    virtual void fill(MCHAR** names);
    // list (may be null) holds the names of the null-terminated array in order, none chosen.
    static void fillList(List* list, MCHAR** names);
    // The name of list's chosen row; empty when none is chosen (or no list).
    static String chosenName(List* list);
    // The slider back, the dialog closed; a confirmed choice with a selected row goes to the command's
    // selectAndOpen (when the command is a GpsDeviceChooser).
    virtual void close(bool confirmed);

    List* getList() { return list; }

private:
    MPenPanel* penPanel();
    void showSlider();

    List* list = nullptr;
};
