// The pen scrolling text dialog.
#include "peloxmc/MPenScrollTextDlg.h"

#include "mawt/Event.h"
#include "mwt/MwtClassIds.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/ScrollTextContent.h"
#include "peloxmc/UICommand.h"

// Shows a text and reports one answer: initSkin finds the pane and the line length, EVENT_SET_TEXT
// later brings the text, which is cut to that length, and a key press or button release goes to ui
// as the positive answer. initSkin has to run before the text is set, because setText works with
// the pane and the length it stored.
MPenScrollTextDlg::MPenScrollTextDlg() { flags |= FOCUSABLE; }

void MPenScrollTextDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenDlg::initSkin(newParent, skinName);
    scrollPane = findChild(String(u"SCROLLPANE"));
    maxLineSize = scrolltext::lineSize(this, DEFAULT_LINE_SIZE);
}

void MPenScrollTextDlg::onShow()
{
    if (scrollPane)
        scrollPane->requestFocus();
    if (MPenPanel* pen = MPenPanel::holding(this))
        pen->dialogOpened(this);
}

void MPenScrollTextDlg::setText(const String& text) { scrolltext::show(scrollPane, text, maxLineSize); }

int MPenScrollTextDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    if (id == EVENT_SET_TEXT) {
        // A null arg, or one that is no String, shows an empty text; the event is consumed either
        // way.
        const String* text = dynamic_cast<String*>(arg);
        setText(text ? *text : String());
        return 1;
    }
    const bool buttonReleased = id == Event::MOUSE_UP && flag && source && source->instanceof(OID_BUTTON);
    if (id == Event::KEY_PRESSED || buttonReleased) {
        // The command may close the dialog: this call is the dialog's last touch of itself.
        if (ui)
            ui->handleEvent(UICommand::EVENT_POSITIVE, 0, this);
        return 1;
    }
    return MPenDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
}
