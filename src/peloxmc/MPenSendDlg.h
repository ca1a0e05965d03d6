// The pen dialog that asks for the recipient a route goes to (a telephone number): one text field and the send
// button, which stays off until the recipient has two characters. Kept by the panel, with what was typed, for the
// next opening.
#pragma once

#include "peloxmc/MPenDlg.h"

class TextField;

class MPenSendDlg : public MPenDlg {
public:
    MPenSendDlg();

    // The map widget's set-up, then the recipient field "INP_CITY" (reporting to the dialog) and the send button
    // "BTN_SEND", off.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A key released in the field updates the send button; Enter sends while it is on; Escape and "BTN_CANCEL"
    // close with code 5; the send button, while on, reports code 4 with the recipient.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the dialog is on top: activate.
    void onShow() override { activate(); }

    // Updates the send button and gives the recipient field the focus.
    virtual void activate();
    // The send button is on exactly while the recipient has at least two characters.
    virtual void updateSendButton();
    // Code 4 with the recipient, or code 5; the call is the dialog's last touch of itself.
    virtual void close(bool ok);

    TextField* recipient = nullptr;
    MWTComponent* sendButton = nullptr;
};
