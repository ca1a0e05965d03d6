// The pen dialog that asks for the recipient a route goes to.
#include "peloxmc/MPenSendDlg.h"

#include "mawt/Event.h"
#include "mwt/MwtClassIds.h"
#include "mwt/TextField.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
// The shortest recipient that can be sent to.
constexpr int MIN_RECIPIENT = 2;

bool named(MWTComponent* w, const MCHAR* name) { return w && w->name && w->name->equals(name); }

} // namespace

MPenSendDlg::MPenSendDlg() { cacheable = true; }

void MPenSendDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    recipient = dynamic_cast<TextField*>(findCreatedChild(String(u"INP_CITY"), true));
    if (recipient)
        recipient->listener = this;
    sendButton = findCreatedChild(String(u"BTN_SEND"), true);
    if (sendButton)
        sendButton->setDisabled(true);
}

void MPenSendDlg::activate()
{
    updateSendButton();
    if (recipient)
        recipient->requestFocus();
}

void MPenSendDlg::updateSendButton()
{
    if (sendButton)
        sendButton->setDisabled(!recipient || recipient->getText().length() < MIN_RECIPIENT);
    repaint();
}

void MPenSendDlg::close(bool ok)
{
    if (!ui)
        return;
    if (!ok) {
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
        return;
    }
    // The command copies the recipient before it closes the dialog.
    const String typed = recipient ? recipient->getText() : String();
    ui->handleEvent(UICommand::EVENT_POSITIVE, reinterpret_cast<MWORD>(typed.c_str()), this);
}

int MPenSendDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    const bool field = source && (source->instanceof(OID_AWTPEER) || source == recipient);
    const bool sendable = sendButton && !sendButton->isDisabled();
    if (id == Event::KEY_RELEASED && field) {
        updateSendButton();
        return 1;
    }
    // The text field hands Enter to its listener as an action.
    const bool enter = (id == Event::KEY_PRESSED || (id == Event::ACTION && field)) && event &&
                       event->key == KEY_ENTER;
    if (enter) {
        if (sendable)
            close(true);
        return 1;
    }
    if (id == Event::KEY_PRESSED && event && event->key == KEY_ESCAPE) {
        close(false);
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && named(source, u"BTN_CANCEL")) {
        close(false);
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && source && source == sendButton) {
        if (sendable)
            close(true);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
