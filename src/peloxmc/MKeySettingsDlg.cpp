// The keypad's settings dialog.
#include "peloxmc/MKeySettingsDlg.h"

#include "mawt/Event.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UISettings.h"

// Puts the settings choices under the keypad's two soft keys: each showing labels the keys and
// resets the input, and a press of either key ends in close.
MKeySettingsDlg::MKeySettingsDlg() { cacheable = false; }

bool MKeySettingsDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_SETTINGSDLG || classId == OID_KEYPAD_DIALOG || SettingsDlg::instanceof(classId);
}

void MKeySettingsDlg::onShow()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeys(MKeyPanel::SOFT_OK, MKeyPanel::SOFT_CANCEL);
    resetInput();
}

int MKeySettingsDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    if (id == Event::KEY_PRESSED && event && (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        // Left passes true, right false. The dialog may be deleted by closing, so nothing of it is
        // touched afterwards.
        close(event->key == MKeyPanel::KEY_SOFT_LEFT);
        return 1;
    }
    // Goes straight to MCDialog, past any handling in SettingsDlg.
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
