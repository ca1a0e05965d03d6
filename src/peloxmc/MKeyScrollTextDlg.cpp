// The keypad's scrolling text dialog.
#include "peloxmc/MKeyScrollTextDlg.h"

#include "mawt/Event.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/ScrollTextContent.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"

// Passes a text from an event or a direct setText call to the shared scrolltext helpers, which
// fill the pane. The order matters: initSkin finds the pane and the line size that setText and
// onShow then use.
MKeyScrollTextDlg::MKeyScrollTextDlg() { flags |= FOCUSABLE; }

bool MKeyScrollTextDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void MKeyScrollTextDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    // Calls MapletComponent directly, so an initSkin of MCDialog's own would not run here.
    MapletComponent::initSkin(newParent, skinName);
    scrollPane = findChild(String(u"SCROLLPANE"));
    maxLineSize = scrolltext::lineSize(this, DEFAULT_LINE_SIZE);
}

void MKeyScrollTextDlg::onShow()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeys(MKeyPanel::SOFT_OK, MKeyPanel::SOFT_HIDDEN);
    if (scrollPane)
        scrollPane->requestFocus();
}

void MKeyScrollTextDlg::setText(const String& text) { scrolltext::show(scrollPane, text, maxLineSize); }

int MKeyScrollTextDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg,
                                       Event* event)
{
    if (id == EVENT_SET_TEXT) {
        // The cast yields null for a missing argument or one of another type; the dialog then
        // shows an empty text.
        const String* text = dynamic_cast<String*>(arg);
        setText(text ? *text : String());
        return 1;
    }
    // The key counts as handled even when no command is attached.
    if (id == Event::KEY_PRESSED && event && event->key == MKeyPanel::KEY_SOFT_LEFT) {
        // The command may close the dialog: this call is the dialog's last touch of itself.
        if (ui)
            ui->handleEvent(EVENT_DISMISS, 0, this);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
