// The keypad's chooser of the point-of-interest groups.
#include "peloxmc/MKeyPoiGroupDlg.h"

#include "mawt/Event.h"
#include "mwt/Menu.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MKeyListResultPanel.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/UISettings.h"

bool MKeyPoiGroupDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MPenPoiGroupDlg::instanceof(classId);
}

void MKeyPoiGroupDlg::resetInput()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeys(MKeyPanel::SOFT_OK, MKeyPanel::SOFT_CANCEL);
    MPenPoiGroupDlg::resetInput();
}

int MKeyPoiGroupDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                     Event* event)
{
    // The chooser holds no pointer to its menu, so a source of the menu class is enough. The event
    // ends here whether it is a choice or the repeated dismissal.
    if (id == Menu::CHOSEN && source && source->instanceof(OID_MENU)) {
        // Closing the menu reports its dismissal once more.
        if (!MKeyListResultPanel::closedMenuDismissal(source, arg))
            menuChosen(dynamic_cast<MWTComponent*>(arg));
        return 1;
    }
    if (id == Event::KEY_PRESSED && event && (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        // The left key gives close(true), the right one close(false); nothing here touches the
        // dialog after the call.
        close(event->key == MKeyPanel::KEY_SOFT_LEFT);
        return 1;
    }
    // This goes straight to MCDialog, passing over any handling the pen chooser has of its own.
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MKeyPoiGroupDlg::menuChosen(MWTComponent* item)
{
    if (MKeyPanel* panel = MKeyPanel::holding(this)) {
        panel->showMenu(false);
        panel->setSoftKeys(MKeyPanel::SOFT_OK, MKeyPanel::SOFT_CANCEL);
    }
    if (table)
        table->requestFocus();
    // Closing comes last, once the menu, soft keys and table are done with. An item named
    // INOSATMENU0 yields 0 and confirms; another number leaves the chooser open.
    if (MKeyListResultPanel::entryNumber(item, MENU_ENTRY) == 0)
        close(true);
}
