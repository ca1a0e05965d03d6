// The tracking account dialog: the tracked device's identity, the account's password (shown masked) and the
// reporting period, read from and kept in the tracking account's settings file.
#pragma once

#include "mbase/String.h"
#include "peloxmc/MCDialog.h"

class SettingZundDlg : public MCDialog {
public:
    // The character the password field shows for each of its characters.
    static constexpr MCHAR PASSWORD_MASK = u'*';

    SettingZundDlg();
    // The map widget's set-up, then the three fields "INP_IMEI", "INP_PASSWD" and "INP_PERIODE", each reporting to
    // the dialog; the password field is made to mask its text.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Enter and key 164 close with the values kept, Escape and key 165 without; so do "BTN_OK" and "BTN_CANCEL".
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Each time the dialog is on top: fill.
    void onShow() override { fill(); }

    // The fields from the settings file (empty where it has no value, all empty when it cannot be read), the focus
    // in the password field. A password field that cannot mask its text is left empty.
    virtual void fill();
    // With ok the three trimmed field texts replace the file's content (a password field that could not mask keeps
    // the stored password while it is left empty); in both cases the dialog hides and tells its command code 5.
    virtual void close(bool ok);

    MWTComponent* imeiField = nullptr;
    MWTComponent* passwordField = nullptr;
    MWTComponent* periodField = nullptr;
    // Whether the password field hides its text.
    bool passwordMasked = false;

private:
    // The password read by the last fill, kept for a password field that cannot show it.
    String storedPassword;
};
