// The pen help dialog.
#include "peloxmc/MPenHelpDlg.h"

#include "mawt/Event.h"
#include "mwt/ScrollPane.h"
#include "peloxmc/MPenHelpDlgLabel.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/UICommand.h"

// Shows a help text that can be scrolled and reports OK to the receiver in ui. initSkin finds the
// button, pane and label and links a label of the help class back to the dialog, so that a press
// on the text can report too. Each showing moves the focus to the pane and informs the pen panel.
MPenHelpDlg::MPenHelpDlg() { flags |= FOCUSABLE; }

void MPenHelpDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    okButton = findCreatedChild(String(u"BTN_OK"), true);
    scrollPane = findChild(String(u"SCROLLPANE"));
    ScrollPane* pane = dynamic_cast<ScrollPane*>(scrollPane);
    // The pane's content comes first; LABEL is searched for only without a pane or content.
    // Content that is no Label leaves label null.
    label = dynamic_cast<Label*>(pane && pane->content ? pane->content : findChild(String(u"LABEL")));
    adoptLabel();
    if (!label)
        return;
    if (const String* text = getSkinString(String(u"T_LABEL_TEXT"))) {
        label->setText(text, nullptr);
        // The new text can change the label's size, so the pane lays out again.
        if (scrollPane)
            scrollPane->layout(-1, -1);
    }
}

void MPenHelpDlg::adoptLabel()
{
    if (MPenHelpDlgLabel* own = dynamic_cast<MPenHelpDlgLabel*>(label))
        own->dialog = this;
}

void MPenHelpDlg::onShow()
{
    activate();
    if (MPenPanel* pen = MPenPanel::holding(this))
        pen->dialogOpened(this);
}

void MPenHelpDlg::activate()
{
    if (scrollPane)
        scrollPane->requestFocus();
}

int MPenHelpDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // The test of source keeps a null source from matching a missing button.
    if (id == Event::MOUSE_UP && flag && source && source == okButton) {
        // The command closes the dialog: this call is the dialog's last touch of itself.
        if (ui)
            ui->handleEvent(UICommand::EVENT_POSITIVE, 0, this);
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
