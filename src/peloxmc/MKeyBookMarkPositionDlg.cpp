// The keypad dialog that asks for a bookmark's name.
#include "peloxmc/MKeyBookMarkPositionDlg.h"

#include "mawt/Event.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UISettings.h"

// Lets the panel's left soft key stand in for the pen dialog's OK button and turns the two soft
// keys into close calls; the rest stays with the pen dialog.
bool MKeyBookMarkPositionDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MPenBookMarkPositionDlg::instanceof(classId);
}

void MKeyBookMarkPositionDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenBookMarkPositionDlg::initSkin(newParent, skinName);
    // Outside a keypad panel the button found by the pen dialog's set-up stays in place.
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        okButton = panel->getLeftSoftKey();
}

int MKeyBookMarkPositionDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                             Event* event)
{
    // Comes before the key test, which relies on the button's current state.
    updateOkButton();
    if (id != Event::KEY_PRESSED || !event)
        return MPenBookMarkPositionDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
    const int key = event->key;
    // The key is the dialog's own: nothing behind it acts on it.
    event->key = 0;
    // While the button is disabled, the left soft key falls through to the pen dialog with its key
    // already cleared.
    if (key == MKeyPanel::KEY_SOFT_LEFT && okButton && !okButton->isDisabled())
        close(true);
    else if (key == MKeyPanel::KEY_SOFT_RIGHT)
        close(false);
    else
        return MPenBookMarkPositionDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
    return 1;
}
