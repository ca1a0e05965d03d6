// The keypad dialog that asks for the recipient a route goes to.
#include "peloxmc/MKeySendDlg.h"

#include "mbase/Log.h"
#include "mwt/TextField.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr int LOG_ERROR = 4;

} // namespace

void MKeySendDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    MapletComponent::initSkin(newParent, skinName);
    findInputChildren();
}

int MKeySendDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    updateOkKey();
    return MKeyHistoryInputPanel::handleSkinEvent(id, source, x, y, flag, arg, event);
}

void MKeySendDlg::close(bool ok)
{
    setVisible(false);
    if (ok)
        rememberText();
    Log::getLog()->log(String(logName()) + u"::close(2): " + (ok ? 1 : 0), LOG_ERROR);
    if (!ui)
        return;
    // The command copies the text before it closes the dialog; its call is the dialog's last touch of itself.
    const String typed = textField ? textField->getText() : String();
    ui->handleEvent(ok ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, reinterpret_cast<MWORD>(typed.c_str()),
                    this);
}
