// The keypad's help dialog.
#include "peloxmc/MKeyHelpDlg.h"

#include "mawt/Event.h"
#include "mwt/Label.h"
#include "mwt/ScrollPane.h"
#include "peloxmc/MKeyPanel.h"
#include "peloxmc/UICommand.h"
#include "peloxmc/UISettings.h"

// Shows the skin's help text in a scroll pane and tells the command when the left soft key
// dismisses it. initSkin writes the text into the label inside the pane; onShow then sets the soft
// keys and gives the pane the focus. Other events go to the base dialog.
MKeyHelpDlg::MKeyHelpDlg() { flags |= FOCUSABLE; }

bool MKeyHelpDlg::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}

void MKeyHelpDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    scrollPane = findChild(String(u"SCROLLPANE"));
    ScrollPane* pane = dynamic_cast<ScrollPane*>(scrollPane);
    Label* content = pane ? dynamic_cast<Label*>(pane->content) : nullptr;
    const String* text = getSkinString(keyPrefix + u"T_LABEL_TEXT");
    // Covers a missing pane too, since content is null then; the later layout call relies on this
    // return.
    if (!content || !text)
        return;
    content->setText(text, nullptr);
    // Laid out again after the text is set, so that the pane works with the new content.
    scrollPane->layout(-1, -1);
}

void MKeyHelpDlg::softKeys()
{
    if (MKeyPanel* panel = MKeyPanel::holding(this))
        panel->setSoftKeys(MKeyPanel::SOFT_CLOSE, MKeyPanel::SOFT_HIDDEN);
}

void MKeyHelpDlg::onShow()
{
    softKeys();
    if (scrollPane)
        scrollPane->requestFocus();
}

int MKeyHelpDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::KEY_PRESSED && event && event->key == MKeyPanel::KEY_SOFT_LEFT) {
        // The command closes the dialog: this call is the dialog's last touch of itself.
        if (ui)
            ui->handleEvent(EVENT_DISMISS, reinterpret_cast<MWORD>(arg), this);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
