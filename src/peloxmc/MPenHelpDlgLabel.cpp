// The help text of the pen help dialog.
#include "peloxmc/MPenHelpDlgLabel.h"

#include "mawt/Event.h"
#include "peloxmc/MPenHelpDlg.h"
#include "peloxmc/UICommand.h"

int MPenHelpDlgLabel::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                      Event* event)
{
    if (id != Event::MOUSE_DOWN || !dialog || !dialog->ui)
        return Label::handleSkinEvent(id, source, x, y, flag, arg, event);
    // The command closes the dialog with its label: this call is the label's last touch of itself.
    dialog->ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, dialog);
    return 1;
}
