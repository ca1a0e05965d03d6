// The keypad's GPS receiver selection dialog.
#include "peloxmc/KeyGpsSelectionDialog.h"

#include "mawt/Event.h"
#include "mwt/List.h"
#include "peloxmc/GpsDeviceChooser.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"
#include "peloxmc/WinGPSSelection.h"

KeyGpsSelectionDialog::KeyGpsSelectionDialog()
{
    flags |= FOCUSABLE;
    cacheable = true;
}

bool KeyGpsSelectionDialog::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void KeyGpsSelectionDialog::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    // The cast leaves list null when the skin has no such child or the child is no List; onShow
    // tests for that before it asks for the focus.
    list = dynamic_cast<List*>(findChild(String(u"LIST_DEVICES")));
}

MKeyPanel* KeyGpsSelectionDialog::keyPanel() { return MKeyPanel::holding(this); }

void KeyGpsSelectionDialog::updateSoftKeys()
{
    // The panel is looked up on each call instead of being kept. A dialog that no panel holds
    // leaves the soft keys alone.
    MKeyPanel* panel = keyPanel();
    MWTComponent* take = panel ? panel->getLeftSoftKey() : nullptr;
    if (!take)
        return;
    take->setDisabled(WinGPSSelection::chosenName(list).length() == 0);
    take->repaint();
}

void KeyGpsSelectionDialog::onShow()
{
    if (MKeyPanel* panel = keyPanel())
        panel->setSoftKeyTextsOf(this);
    updateSoftKeys();
    if (list)
        list->requestFocus();
}

void KeyGpsSelectionDialog::fill(MCHAR** names)
{
    // The soft keys are refreshed last, because whether Take is enabled follows from the rows just
    // put in: with none chosen it becomes disabled.
    WinGPSSelection::fillList(list, names);
    setVisible(true);
    updateSoftKeys();
}

void KeyGpsSelectionDialog::close(bool confirmed)
{
    // The name and the command are taken before the dialog closes, so the steps below do not
    // depend on what closing does to list or ui.
    const String chosen = WinGPSSelection::chosenName(list);
    UICommand* command = ui;
    if (MKeyPanel* panel = keyPanel()) {
        // The soft key serves the dialogs after this one again.
        if (MWTComponent* take = panel->getLeftSoftKey())
            take->setDisabled(false);
        panel->closeDlg(this, true);
    } else {
        setVisible(false);
    }
    // The command may have ended while the dialog closed, so the pointer is checked with isLive
    // before it is used.
    if (!command || !UICommand::isLive(command))
        return;
    // The receiver is handed over before the closing code is reported. A confirmed close without a
    // chosen row skips this step and still reports CODE_TAKEN.
    if (confirmed && chosen.length() > 0) {
        if (GpsDeviceChooser* chooser = dynamic_cast<GpsDeviceChooser*>(command))
            chooser->selectAndOpen(chosen.c_str());
    }
    command->handleEvent(confirmed ? CODE_TAKEN : CODE_CANCELLED, 0, this);
}

int KeyGpsSelectionDialog::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                           Event* event)
{
    if (id == Event::KEY_RELEASED) {
        updateSoftKeys();
        return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    // Both soft keys are used up here, a disabled Take included, so the base dialog does not see
    // them.
    if (id == Event::KEY_PRESSED && event &&
        (event->key == MKeyPanel::KEY_SOFT_LEFT || event->key == MKeyPanel::KEY_SOFT_RIGHT)) {
        // A disabled Take does nothing.
        if (event->key == MKeyPanel::KEY_SOFT_LEFT && keyPanel() && keyPanel()->getLeftSoftKey() &&
            keyPanel()->getLeftSoftKey()->isDisabled())
            return 1;
        close(event->key == MKeyPanel::KEY_SOFT_LEFT);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
