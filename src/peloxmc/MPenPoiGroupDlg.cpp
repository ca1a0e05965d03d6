// The pen dialog of the point-of-interest groups.
#include "peloxmc/MPenPoiGroupDlg.h"

#include "mawt/Event.h"
#include "mwt/SkinRP.h"
#include "peloxmc/MDMapManager.h"
#include "peloxmc/PeloxMobileClient.h"
#include "peloxmc/PoiGroupTable.h"
#include "peloxmc/UICommand.h"

namespace {

constexpr int KEY_SOFT_LEFT = 164;
constexpr int KEY_SOFT_RIGHT = 165;

} // namespace

MPenPoiGroupDlg::MPenPoiGroupDlg() { cacheable = true; }

void MPenPoiGroupDlg::initSkin(MWTComponent* newParent, const String* skinName)
{
    // Runs first because findCreatedChild looks among the children that the base set-up creates
    // from the skin.
    MCDialog::initSkin(newParent, skinName);
    table = dynamic_cast<PoiGroupTable*>(findCreatedChild(String(u"LIST_RESULTS"), true));
    okButton = findCreatedChild(String(u"BTN_OK"), true);
}

// Looked up anew on each call through the skin root's application context, so it answers null
// until skinRP is set or when that context is not a PeloxMobileClient.
ClientConfig* MPenPoiGroupDlg::config()
{
    PeloxMobileClient* client = skinRP ? dynamic_cast<PeloxMobileClient*>(skinRP->appContext) : nullptr;
    return client ? &client->config : nullptr;
}

PoiGroupList* MPenPoiGroupDlg::getGroups() { return table ? &table->getGroups() : nullptr; }

void MPenPoiGroupDlg::resetInput()
{
    if (table)
        table->requestFocus();
}

void MPenPoiGroupDlg::showGroups()
{
    setVisible(true);
    if (table)
        table->setGroups(config());
}

void MPenPoiGroupDlg::applySelection()
{
    ClientConfig* settings = config();
    // Without a table or a configuration nothing is applied, yet close still reports its code to
    // the command.
    if (!table || !settings)
        return;
    table->getGroups().applySelection(*settings, dmapManager ? dmapManager->getCommands() : nullptr);
}

void MPenPoiGroupDlg::close(bool ok)
{
    // The choice has to be applied before the command hears of the closing, since the groups are
    // read from this dialog's table.
    applySelection();
    // The command closes the dialog: this call is the dialog's last touch of itself.
    if (ui)
        ui->handleEvent(ok ? UICommand::EVENT_POSITIVE : UICommand::EVENT_NEGATIVE, 0, this);
}

int MPenPoiGroupDlg::handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event)
{
    if (id == Event::MOUSE_UP && flag && source && source->name && source->name->equals(u"BTN_CANCEL")) {
        close(false);
        return 1;
    }
    // Testing source first also covers a skin without BTN_OK: when source equals okButton, neither
    // is null and isDisabled can be called.
    if (id == Event::MOUSE_UP && flag && source && source == okButton && !okButton->isDisabled()) {
        close(true);
        return 1;
    }
    if (id == Event::KEY_PRESSED && event && event->key == KEY_SOFT_RIGHT) {
        close(true);
        return 1;
    }
    // Answering 1 uses the key up, so MCDialog's own key handling does not see it.
    if (id == Event::KEY_PRESSED && event && event->key == KEY_SOFT_LEFT)
        return 1;
    return MCDialog::handleSkinEvent(id, source, x, y, flag, arg, event);
}
