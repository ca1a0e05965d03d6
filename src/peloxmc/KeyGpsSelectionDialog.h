// The keypad's dialog in which the user picks one of several GPS receivers: the list of their names with the soft
// keys as Take (the left one, enabled while a row is chosen) and Cancel.
#pragma once

#include "peloxmc/MCDialog.h"

class List;
class MKeyPanel;

class KeyGpsSelectionDialog : public MCDialog {
public:
    // Codes reported to the command.
    static constexpr int CODE_TAKEN = 1;
    static constexpr int CODE_CANCELLED = 0;

    // Cacheable, as the pen dialog.
    KeyGpsSelectionDialog();
    bool instanceof(int classId) const override;
    // The map widget's set-up, then the list "LIST_DEVICES".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The soft keys read the skin's "T_LEFTBTN" and "T_RIGHTBTN"; the list takes the focus.
    void onShow() override;
    // A key released refreshes the left soft key; the left soft key takes the chosen receiver, the right one
    // cancels.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // The list holds the names of the null-terminated array in order, none chosen; the dialog shows.
    virtual void fill(MCHAR** names);
    // Closes the dialog; a confirmed choice with a chosen row goes to the command's selectAndOpen (when the command
    // is a GpsDeviceChooser); then the command hears CODE_TAKEN or CODE_CANCELLED.
    virtual void close(bool confirmed);

    List* getList() { return list; }

private:
    MKeyPanel* keyPanel();
    // The left soft key is enabled exactly while a row is chosen.
    void updateSoftKeys();

    List* list = nullptr;
};
