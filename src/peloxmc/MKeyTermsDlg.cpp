// The keypad's terms dialog.
#include "peloxmc/MKeyTermsDlg.h"

#include "mawt/Event.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UICommand.h"

void MKeyTermsDlg::softKeys()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeys(MKeyPanel::SOFT_AGREE, MKeyPanel::SOFT_EXIT);
}

int MKeyTermsDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::KEY_PRESSED && event && (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        // The command closes the dialog (or ends the program): this call is the dialog's last touch of itself.
        if (ui)
            ui->handleEvent(event->key == MKeyPanel::KEY_SOFT_LEFT ? UICommand::EVENT_POSITIVE : UICommand::EVENT_EXIT, 0, this);
        return 1;
    }
    return MKeyHelpDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
}
