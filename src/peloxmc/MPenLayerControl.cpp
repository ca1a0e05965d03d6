// The pen panel's layer control panel.
#include "peloxmc/MPenLayerControl.h"

#include "mawt/Event.h"
#include "mwt/LIButton.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MPenLayerControlTable.h"
#include "peloxmc/MPenPanel.h"

namespace {

constexpr int KEY_RETURN = 13;

} // namespace

void MPenLayerControl::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    table = dynamic_cast<MPenLayerControlTable*>(findCreatedChild(String(u"LAYER_CONTROL_LIST"), true));
    if (table) {
        // The table takes the keys while the panel is open.
        table->flags |= FOCUSABLE;
        table->setVisible(true);
    }
    setVisible(true);
}

MPenPanel* MPenLayerControl::penPanel() { return dynamic_cast<MPenPanel*>(panel); }

void MPenLayerControl::resetInput()
{
    if (MPenPanel* pen = penPanel())
        pen->setToolbarVisible(false, false, false);
    if (table)
        table->requestFocus();
}

void MPenLayerControl::close(bool)
{
    if (table)
        table->setVisible(false);
    setVisible(false);
    MPenPanel* pen = penPanel();
    if (!pen)
        return;
    pen->setToolbarVisible(true, true, false);
    pen->repaint();
    // Opened as a dialog of the panel, it leaves the panel's dialogs too, so that the main screen works again; the
    // panel may delete it, so this is its last touch of itself.
    if (pen->getTopDlg() == this)
        pen->closeDlg(this, true);
}

int MPenLayerControl::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::MOUSE_UP && source && source->instanceof(OID_LIBUTTON) && source->name) {
        if (source->name->equals(u"BTN_OK")) {
            close(true);
            return 1;
        }
        if (source->name->equals(u"BTN_CANCEL")) {
            close(false);
            return 1;
        }
    }
    if (id == Event::KEY_RELEASED && event && event->key == KEY_RETURN && source && source == table) {
        table->updateLayout(true);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
