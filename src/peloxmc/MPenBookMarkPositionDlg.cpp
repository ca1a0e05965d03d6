// The pen dialog that asks for the name a place is kept under as a bookmark.
#include "peloxmc/MPenBookMarkPositionDlg.h"

#include "mawt/Event.h"
#include "mwt/AWTPeer.h"
#include "mwt/TextField.h"
#include "peloxmc/InputDialogEvents.h"
#include "peloxmc/UICommand.h"

// Keeps a name field and its OK button in step and hands the typed name to the command in ui.
// initSkin looks up both widgets, and the other methods cope with either missing. Setting the
// name, showing the dialog and pressing a key all run updateOkButton, which reads the field
// afresh; close then reports the text with a positive or negative code.
MPenBookMarkPositionDlg::MPenBookMarkPositionDlg() { cacheable = true; }

void MPenBookMarkPositionDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    nameField = findCreatedChild(String(u"INP_NAME"), true);
    if (nameField)
        nameField->listener = this;
    okButton = findCreatedChild(String(u"BTN_OK"), true);
}

void MPenBookMarkPositionDlg::activate()
{
    updateOkButton();
    if (nameField)
        nameField->requestFocus();
}

String MPenBookMarkPositionDlg::textOf(MWTComponent* field)
{
    if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
        return peer->getText();
    if (TextField* text = dynamic_cast<TextField*>(field))
        return text->getText();
    return String();
}

void MPenBookMarkPositionDlg::setTextOf(MWTComponent* field, const String& text)
{
    if (AWTPeer* peer = dynamic_cast<AWTPeer*>(field))
        peer->setText(text);
    else if (TextField* drawn = dynamic_cast<TextField*>(field))
        drawn->setText(text);
}

void MPenBookMarkPositionDlg::setName(const String& name)
{
    setTextOf(nameField, name);
    updateOkButton();
}

void MPenBookMarkPositionDlg::getName(String& out) { out = textOf(nameField); }

void MPenBookMarkPositionDlg::updateOkButton()
{
    String name;
    getName(name);
    // A missing field reads as empty and turns OK off, while a single space already counts as a
    // name.
    if (okButton)
        okButton->setDisabled(name.length() < 1);
    repaint();
}

void MPenBookMarkPositionDlg::close(bool ok)
{
    if (!ui)
        return;
    // The command copies the name before it closes the dialog.
    String name;
    // The command receives only a pointer into this local string, valid until handleEvent returns.
    // A cancelled dialog sends its text too.
    getName(name);
    ui->handleEvent(ok ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, reinterpret_cast<MWORD>(name.c_str()),
                    this);
}

int MPenBookMarkPositionDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                             Event* event)
{
    // A key that emptied the field turns OK off before Enter is looked at.
    if (id == Event::KEY_PRESSED)
        updateOkButton();
    // After close the dialog may be gone, so a handled event returns at once without touching a
    // member.
    if (InputDialogEvents::handle(id, source, flag, event, {nameField}, okButton, [this] { updateOkButton(); },
                                  [this](bool ok) { close(ok); }))
        return 1;
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
