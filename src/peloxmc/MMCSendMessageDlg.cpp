// The pen dialog that shows a text message of the tracking service.
#include "peloxmc/MMCSendMessageDlg.h"

#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mbase/Vector.h"
#include "mwt/Label.h"
#include "peloxmc/FieldText.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/ServerMessageText.h"
#include "peloxmc/TrackReply.h"

namespace {

constexpr int LOG_ERROR = 4;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

// Null sources and widgets without a name simply do not match, so callers need no check of their
// own.
bool named(MWTComponent* source, const MCHAR* name) { return source && source->name && source->name->equals(name); }

MMCPanel* panelOf(MWTComponent* widget)
{
    // The search starts at the parent, so the widget itself is never the result.
    for (MWTComponent* p = widget->parent; p; p = p->parent)
        if (MMCPanel* found = dynamic_cast<MMCPanel*>(p))
            return found;
    return nullptr;
}

} // namespace

MMCSendMessageDlg::MMCSendMessageDlg()
{
    flags |= FOCUSABLE;
    // As one dialog object serves several messages, showMessage has to set every label, the button
    // and the reply field each time, or parts of the previous message would remain.
    cacheable = true;
}

void MMCSendMessageDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    // A child that the skin lacks, or that is not a Label, leaves a null pointer; the code that
    // uses these members checks for that.
    textLabel = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_TEXT"), true));
    phoneLabel = dynamic_cast<Label*>(findCreatedChild(String(u"LBL_PHONE"), true));
    replyField = findCreatedChild(String(u"INP_REPLY"), true);
    if (replyField)
        replyField->listener = this;
    phoneButton = findCreatedChild(String(u"BTN_PHONE"), true);
}

void MMCSendMessageDlg::onShow()
{
    if (replyField)
        replyField->requestFocus();
}

// One pass that stops at the first character not allowed. "+49 30/12" passes; "12+3" fails because
// the plus is at index 2, not 0; "*#" has only allowed characters but fails at the end for want of
// a digit.
bool MMCSendMessageDlg::dialable(const String& number)
{
    if (number.length() == 0 || number.length() > MAX_PHONE_LENGTH)
        return false;
    bool digit = false;
    for (int i = 0; i < number.length(); ++i) {
        const MCHAR c = number[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            continue;
        }
        if ((c == u'+' && i == 0) || c == u'*' || c == u'#' || c == u' ' || c == u'-' || c == u'/' || c == u'(' ||
            c == u')')
            continue;
        return false;
    }
    return digit;
}

void MMCSendMessageDlg::showMessage(const String& id, const String& sender, const String& text, const String& phone)
{
    messageId = id;
    senderId = sender;
    // An empty phoneNumber is the one sign for "no call": the phone line, the button's state and
    // call() all go by it.
    phoneNumber = dialable(phone) ? phone : String();
    if (phone.length() > 0 && phoneNumber.length() == 0)
        Log::getLog()->log(
            String(u"MMCSendMessageDlg: the message's phone number cannot be dialled and is not offered"), LOG_ERROR);
    Vector* lines = ServerMessageText::lines(ServerMessageText::shown(text));
    if (textLabel) {
        if (lines)
            textLabel->setLines(*lines, nullptr);
        else
            textLabel->setText(nullptr, nullptr);
    }
    if (lines)
        lines->removeAllElements(true);
    delete lines;
    if (phoneLabel) {
        // With "123" the label gets "\nPhone: 123"; without a number it gets an empty text, which
        // removes the line of an earlier message.
        const String phoneLine = phoneNumber.length() > 0 ? String(u"\nPhone: ") + phoneNumber : String();
        phoneLabel->setText(&phoneLine, nullptr);
    }
    if (phoneButton)
        phoneButton->setDisabled(phoneNumber.length() == 0);
    FieldText::set(replyField, String());
    layout(-1, -1);
    repaint();
}

void MMCSendMessageDlg::call()
{
    // The disabled button does not cover the soft key, which reaches this method directly, so the
    // number is checked here as well.
    if (phoneNumber.length() == 0)
        return;
    // Number and panel are both fetched before close(), so nothing afterwards depends on the
    // dialog's fields or its place in the widget tree.
    const String number = phoneNumber;
    MMCPanel* panel = panelOf(this);
    close();
    if (panel)
        panel->placeCall(number);
}

void MMCSendMessageDlg::reply()
{
    MMCPanel* panel = panelOf(this);
    // The reply goes out before close(), while the field still holds the typed text. Without a
    // panel TrackReply is given a null client, and the dialog closes all the same.
    TrackReply(panel ? panel->getClient() : nullptr, String(u"messagedialog"))
        .send(messageId, senderId, FieldText::of(replyField));
    close();
}

void MMCSendMessageDlg::close()
{
    // A dialog with no main panel above it can only hide itself.
    if (MMCPanel* panel = panelOf(this))
        panel->closeDlg(this, true);
    else
        setVisible(false);
}

int MMCSendMessageDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    // A text field hands Enter to its listener as an action.
    if ((id == Event::KEY_PRESSED || id == Event::ACTION) && event) {
        if (event->key == KEY_CALL) {
            call();
            return 1;
        }
        if (event->key == KEY_REPLY || event->key == KEY_ENTER) {
            reply();
            return 1;
        }
        if (event->key == KEY_ESCAPE) {
            close();
            return 1;
        }
    }
    if (id == Event::MOUSE_UP && flag && named(source, u"BTN_PHONE")) {
        call();
        return 1;
    }
    if (id == Event::MOUSE_UP && flag && named(source, u"BTN_REPLY")) {
        reply();
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
