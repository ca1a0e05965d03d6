// The pen terms-of-use dialog.
#include "peloxmc/MPenTermsDlg.h"

#include "mawt/Event.h"
#include "peloxmc/MPenTermsDlgLabel.h"
#include "peloxmc/UICommand.h"

void MPenTermsDlg::adoptLabel()
{
    if (MPenTermsDlgLabel* own = dynamic_cast<MPenTermsDlgLabel*>(label))
        own->dialog = this;
}

int MPenTermsDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    const bool cancel = source && source->name && source->name->equals(u"BTN_CANCEL");
    if (id != Event::MOUSE_UP || !flag || !(cancel || (source && source == okButton)))
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    // The command closes the dialog (or ends the program): this call is the dialog's last touch of itself.
    if (ui)
        ui->handleEvent(cancel ? UICommand::EVENT_EXIT : UICommand::EVENT_POSITIVE, 0, this);
    return 1;
}
