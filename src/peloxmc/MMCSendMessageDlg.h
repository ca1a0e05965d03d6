// The pen dialog that shows a text message of the tracking service with the sender's phone number, and lets the
// user reply with a text or call the number shown.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MCDialog.h"

class Label;

class MMCSendMessageDlg : public MCDialog {
public:
    // The dialog's skin id.
    static constexpr const MCHAR* DIALOG = u"SENDMESSAGEDLG";
    // The soft keys: the left one calls, the right one replies.
    static constexpr int KEY_CALL = 164;
    static constexpr int KEY_REPLY = 165;
    // The longest phone number offered for a call.
    static constexpr int MAX_PHONE_LENGTH = 32;

    // Kept by the panel for the next opening.
    MMCSendMessageDlg();
    // The map widget's set-up, then the labels "LBL_TEXT" and "LBL_PHONE", the reply field "INP_REPLY" (reporting to
    // the dialog) and the call button "BTN_PHONE".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // "BTN_PHONE" and key 164 call; "BTN_REPLY", key 165 and Enter reply; Escape closes.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the dialog is on top: the focus goes to the reply field.
    void onShow() override;

    // Shows the message of the service's message id from sender: text in lines of at most 20 characters, under it
    // the line "Phone: " and the number when one is given that can be dialled; the reply field empties. Replies
    // and calls from then on go to this message and this number. A number that cannot be dialled (anything but
    // digits, a leading "+", "*", "#", blanks, "-", "/", "(", ")", or longer than MAX_PHONE_LENGTH) is not
    // offered: no phone line, no call.
    virtual void showMessage(const String& id, const String& sender, const String& text, const String& phone);
    // Calls the number shown through the panel and closes; nothing while no number is shown.
    virtual void call();
    // Sends the reply field's text as typed to the sender of the message shown, then closes.
    virtual void reply();
    // Closes the dialog through its panel.
    virtual void close();
    static bool dialable(const String& number);

    Label* textLabel = nullptr;
    Label* phoneLabel = nullptr;
    MWTComponent* replyField = nullptr;
    MWTComponent* phoneButton = nullptr;
    // The message shown: its id, sender and the number a call dials (empty: none).
    String messageId;
    String senderId;
    String phoneNumber;
};
