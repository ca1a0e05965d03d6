// The tracking account dialog.
#include "peloxmc/SettingZundDlg.h"

#include <initializer_list>

#include "mawt/Event.h"
#include "mbase/Log.h"
#include "mbase/System.h"
#include "peloxmc/FieldText.h"
#include "peloxmc/HelperZundSetting.h"
#include "peloxmc/UICommand.h"

namespace {

// Edits three account values that live in a settings file. initSkin finds the fields and must run
// first; fill then loads the file into them each time the dialog is shown, and close writes them
// back if confirmed, hides the dialog and informs the command. The mask result from initSkin and
// the password remembered by fill decide together what an empty password field means in close.
constexpr int LOG_ERROR = 4;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SOFT_LEFT = 164;
constexpr int KEY_SOFT_RIGHT = 165;

constexpr const MCHAR* IMEI_FIELD = u"INP_IMEI";
constexpr const MCHAR* PASSWORD_FIELD = u"INP_PASSWD";
constexpr const MCHAR* PERIOD_FIELD = u"INP_PERIODE";

String userFolder()
{
    String folder;
    System::getUserDirectory(folder);
    return folder;
}

// False for an event without a source or from a component without a name.
bool named(MWTComponent* source, const MCHAR* name) { return source && source->name && source->name->equals(name); }

} // namespace

SettingZundDlg::SettingZundDlg() { flags |= FOCUSABLE; }

void SettingZundDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MCDialog::initSkin(newParent, skinName);
    imeiField = findCreatedChild(String(IMEI_FIELD), true);
    passwordField = findCreatedChild(String(PASSWORD_FIELD), true);
    periodField = findCreatedChild(String(PERIOD_FIELD), true);
    // A skin may leave out a field; its pointer is then null.
    for (MWTComponent* field : {imeiField, passwordField, periodField})
        if (field)
            field->listener = this;
    passwordMasked = FieldText::mask(passwordField, PASSWORD_MASK);
    if (passwordField && !passwordMasked)
        Log::getLog()->log(String(u"SettingZundDlg: the password field cannot hide its text and shows none"),
                           LOG_ERROR);
}

void SettingZundDlg::fill()
{
    HelperZundSetting settings(userFolder());
    settings.load(String(HelperZundSetting::FILE_NAME));
    settings.toField(this, String(IMEI_FIELD), String(HelperZundSetting::KEY_IMEI));
    settings.toField(this, String(PERIOD_FIELD), String(HelperZundSetting::KEY_PERIOD));
    // Remembered before the field is touched, because without masking the field is emptied and
    // close has no other copy to fall back on.
    storedPassword = settings.value(String(HelperZundSetting::KEY_PASSWORD));
    if (passwordMasked)
        settings.toField(this, String(PASSWORD_FIELD), String(HelperZundSetting::KEY_PASSWORD));
    else
        FieldText::set(passwordField, String());
    if (passwordField)
        passwordField->requestFocus();
}

void SettingZundDlg::close(bool ok)
{
    if (ok) {
        // The file is not loaded first, so what gets saved is built from the fields alone.
        HelperZundSetting settings(userFolder());
        settings.fromField(this, String(IMEI_FIELD), String(HelperZundSetting::KEY_IMEI));
        settings.fromField(this, String(PASSWORD_FIELD), String(HelperZundSetting::KEY_PASSWORD));
        settings.fromField(this, String(PERIOD_FIELD), String(HelperZundSetting::KEY_PERIOD));
        // With masking, an empty field means the user cleared the password, and that is saved.
        // Without it, fill emptied the field itself, so the remembered password goes back in
        // before the save.
        if (!passwordMasked && settings.value(String(HelperZundSetting::KEY_PASSWORD)).length() == 0)
            settings.put(String(HelperZundSetting::KEY_PASSWORD), storedPassword);
        settings.save(String(HelperZundSetting::FILE_NAME));
    }
    setVisible(false);
    // The command may close and delete the dialog: this call is the dialog's last touch of itself.
    if (ui)
        ui->handleEvent(UICommand::EVENT_NEGATIVE, 0, this);
}

int SettingZundDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    // A text field hands Enter to its listener as an action.
    if ((id == Event::KEY_PRESSED || id == Event::ACTION) && event) {
        if (event->key == KEY_ENTER || event->key == KEY_SOFT_LEFT) {
            close(true);
            // Returns at once: close may have led to the dialog's deletion, so the base handler
            // must not run after it.
            return 1;
        }
        if (event->key == KEY_ESCAPE || event->key == KEY_SOFT_RIGHT) {
            close(false);
            return 1;
        }
    }
    if (id == Event::MOUSE_UP && flag && (named(source, u"BTN_OK") || named(source, u"BTN_CANCEL"))) {
        // Only the two buttons get this far, so a source other than BTN_OK is the cancel button.
        close(named(source, u"BTN_OK"));
        return 1;
    }
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
