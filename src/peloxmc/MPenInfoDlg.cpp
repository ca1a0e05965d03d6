// The pen UI's About page.
#include "peloxmc/MPenInfoDlg.h"

#include "mawt/Event.h"
#include "mwt/Label.h"
#include "mwt/SkinRP.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/MMCPanel.h"
#include "peloxmc/MPenPanel.h"
#include "peloxmc/UICommand.h"

// Fills an information page from skin texts and client values, and closes it on a tap or key.
// setContent picks the suffix and showPage fills the children, which adoptChildren makes report
// here. A tap counts only as a press followed by a release: pressed carries this between the two
// events, and showPage, close and dropPress reset it.
MPenInfoDlg::MPenInfoDlg() { flags |= FOCUSABLE; }

void MPenInfoDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MPenDlg::initSkin(newParent, skinName);
    adoptChildren();
}

void MPenInfoDlg::adoptChildren()
{
    for (int i = 0; i < createdChildren.size(); ++i) {
        MWTComponent* child = static_cast<MWTComponent*>(createdChildren.elementAt(i));
        // A child that already has a listener keeps it, which also makes repeated calls harmless
        // to earlier links.
        if (!child->listener)
            child->listener = this;
    }
}

void MPenInfoDlg::setContent(Object* arg)
{
    // A null argument or one of another class gives null here and so the page with the empty
    // suffix.
    const String* page = dynamic_cast<String*>(arg);
    showPage(page ? *page : String());
}

void MPenInfoDlg::showText(const MCHAR* childName, const String& text)
{
    Label* label = dynamic_cast<Label*>(findCreatedChild(String(childName), true));
    if (!label)
        return;
    label->setText(&text, nullptr);
    label->setVisible(true);
}

void MPenInfoDlg::showPage(const String& pageSuffix)
{
    suffix = pageSuffix;
    // A press made on the previous page must not let its release close this one.
    pressed = false;
    PeloxMobileClient* client = skinRP ? dynamic_cast<PeloxMobileClient*>(skinRP->appContext) : nullptr;
    if (MWTComponent* message = findCreatedChild(String(u"LBL_MSG"), true)) {
        Label* label = dynamic_cast<Label*>(message);
        // Without a skin text for this suffix the label keeps the text it had, yet is still made
        // visible.
        if (const String* text = getSkinString(String(u"T_ABOUT_") + suffix); text && label)
            label->setText(text, nullptr);
        message->setVisible(true);
    }
    // Outside the client (no application of its kind) the client's own values stay empty.
    showText(u"LBL_SID", String(u"SID: ") + (client ? client->sessionId : String()));
    if (MWTComponent* logo = findCreatedChild(String(u"LOGO_") + suffix, true))
        logo->setVisible(true);
    showText(u"LBL_SW_ID_VAL", client ? client->installationId : String());
    showText(u"LBL_VERSION", String(u"Version: ") + (client ? client->version.toString() : String()));
    // The update notice is no part of the page unless the skin places it, and shows only while an update is offered.
    MMCPanel* panel = MMCPanel::holding(this);
    const String update = panel ? panel->getUpdateInfo() : String();
    if (update.length() > 0 && findCreatedChild(String(u"LBL_UPDATEINFO"), false))
        showText(u"LBL_UPDATEINFO", update);
    // Children made just now report to the page as well.
    adoptChildren();
    // The new texts and the logo can change sizes, so the parent lays out before the repaint.
    if (parent)
        parent->layout(-1, -1);
    activate();
    repaint();
}

void MPenInfoDlg::onShow()
{
    activate();
    if (MPenPanel* pen = MPenPanel::holding(this))
        pen->dialogOpened(this);
}

void MPenInfoDlg::activate() { requestFocus(); }

void MPenInfoDlg::close()
{
    // Reset before the report, because the dialog may no longer exist when handleEvent returns.
    pressed = false;
    if (ui)
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
}

void MPenInfoDlg::animate(SkinRP* caller)
{
    // Checked on each animation call, since no release arrives to end the press once the page is
    // out of reach.
    if (!reachable())
        dropPress();
    MPenDlg::animate(caller);
}

void MPenInfoDlg::dropPress()
{
    MPenDlg::dropPress();
    pressed = false;
}

int MPenInfoDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    switch (id) {
    case EVENT_SHOW:
        if (parent)
            parent->layout(-1, -1);
        // Without the flag the visibility stays as it is, but the layout and the focus request
        // still happen.
        if (flag) {
            setVisible(true);
            repaint();
        }
        activate();
        return 1;
    case Event::MOUSE_DOWN:
        pressed = true;
        return 1;
    case Event::MOUSE_UP:
        // A release whose press began elsewhere (the menu's, say) leaves the page open.
        if (!pressed)
            return 1;
        close();
        return 1;
    case Event::KEY_PRESSED:
        // Keys need no earlier press, so pressed is not looked at.
        close();
        return 1;
    default:
        return MPenDlg::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
}
