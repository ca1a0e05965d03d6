// The pen UI's About page: the skin's message for the page, the session id, the page's logo, the installation id,
// the version and an offered update; a tap on the page or any key closes it.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MPenDlg.h"

class MPenInfoDlg : public MPenDlg {
public:
    // Shows the page event: the parent lays out again, then the page shows (with the event's flag) and activates.
    static constexpr int EVENT_SHOW = 900;

    MPenInfoDlg();

    // The dialog's set-up; its children report to it, so that a tap on the text is a tap on the page.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // A pen release after a press on the page, and any key press, close it (code 5).
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hidden or disabled while pressed (another dialog over it, say), the page never hears the release: its press
    // ends (see dropPress).
    void animate(SkinRP* caller) override;
    // The press is forgotten, so that a later release from a press elsewhere does not close the page.
    void dropPress() override;
    // Activated, and the pen panel told that a text dialog opened.
    void onShow() override;
    // The page of the suffix the argument names (a String; none: the empty suffix).
    void setContent(Object* arg) override;

    // Fills the page of suffix: "LBL_MSG" with the skin text "T_ABOUT_" + suffix when there is one, "LBL_SID" with
    // the session id, the logo "LOGO_" + suffix shown, "LBL_SW_ID_VAL" with the installation id, "LBL_VERSION" with
    // the version, "LBL_UPDATEINFO" (when the skin made it) with the update information while an update is offered;
    // children the skin lacks are passed over.
    virtual void showPage(const String& suffix);
    // Takes the focus.
    virtual void activate();

    const String& getSuffix() const { return suffix; }
    bool isPressed() const { return pressed; }

private:
    // Closes the page through its command (code 5); the call is the dialog's last touch of itself.
    void close();
    // The children without a listener of their own report to the page.
    void adoptChildren();
    // Shows text in the label child called name, when the skin has it, and makes it visible.
    void showText(const MCHAR* name, const String& text);

    String suffix;
    // A press on the page came before the release that closes it.
    bool pressed = false;
};
