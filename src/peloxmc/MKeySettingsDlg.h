// The keypad's settings dialog: the settings dialog's choices, with the keypad panel's soft keys as OK and Cancel.
// Made anew for each opening.
#pragma once

#include "peloxmc/SettingsDlg.h"

class MKeySettingsDlg : public SettingsDlg {
public:
    // Not kept: the panel deletes it when it closes.
    MKeySettingsDlg();
    bool instanceof(int classId) const override;
    // Each time the dialog is on top: the soft keys read OK and Cancel, then the choices as the settings dialog
    // prepares them.
    void onShow() override;
    // The left soft key confirms, the right one cancels, both taken; other events go to the widget.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
};
