// The pen dialog that asks for the recipient a route goes to.
#include "peloxmc/MPenSendDlg.h"

#include "mwt/TextField.h"
#include "peloxmc/InputDialogEvents.h"
#include "peloxmc/UICommand.h"

namespace {

// The shortest recipient that can be sent to.
constexpr int MIN_RECIPIENT = 2;

} // namespace

MPenSendDlg::MPenSendDlg() { cacheable = true; }

void MPenSendDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenDlg::initSkin(newParent, skinName);
    recipient = dynamic_cast<TextField*>(findCreatedChild(String(u"INP_CITY"), true));
    if (recipient)
        recipient->listener = this;
    sendButton = findCreatedChild(String(u"BTN_SEND"), true);
    if (sendButton)
        sendButton->setDisabled(true);
}

void MPenSendDlg::activate()
{
    // The dialog may be opened again with its old text, so the button is worked out afresh here
    // instead of staying as initSkin left it.
    updateSendButton();
    if (recipient)
        recipient->requestFocus();
}

void MPenSendDlg::updateSendButton()
{
    // An empty or one-character text disables the button and "ab" enables it; without a recipient
    // field it stays disabled.
    if (sendButton)
        sendButton->setDisabled(!recipient || recipient->getText().length() < MIN_RECIPIENT);
    repaint();
}

void MPenSendDlg::close(bool ok)
{
    // Without a command nothing happens: close only reports and does not hide the dialog itself.
    if (!ui)
        return;
    if (!ok) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // The command copies the recipient before it closes the dialog.
    const String typed = recipient ? recipient->getText() : String();
    // The value is a pointer into the local typed, so it holds only until this call returns.
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(typed.c_str()), this);
}

int MPenSendDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // The shared handler sees each event first; what it does not take goes on to the base class.
    if (InputDialogEvents::handle(id, source, flag, event, {recipient}, sendButton, [this] { updateSendButton(); },
                                  [this](bool ok) { close(ok); }))
        return 1;
    return MPenDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
}
