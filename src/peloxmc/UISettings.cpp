// The command behind the settings dialog.
#include "peloxmc/UISettings.h"

#include "mbase/String.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/ApplicationPanel.h"
#include "peloxmc/ClientConfig.h"
#include "peloxmc/CommandPanel.h"
#include "peloxmc/MPenMsgBox.h"
#include "peloxmc/RestartPanel.h"
#include "peloxmc/SettingsDlg.h"
#include "peloxmc/SettingsValues.h"

// Carries a change of settings through up to two dialogs. A positive answer from the settings
// dialog goes to apply, which writes and saves the configuration. If the language or map differs,
// the same command then receives the answer to the restart question, again through handleEvent,
// which tells the dialogs apart by class id.
UISettings::UISettings(CommandPanel* owner, ClientConfig* settings, ApplicationPanel* app, RestartPanel* restarter)
    : UICommand(owner), config(settings), application(app), restart(restarter)
{
}

int UISettings::handleEvent(int code, MWORD value, MWTComponent* dialog)
{
    if (code != EVENT_POSITIVE) {
        panel->closeDlg(dialog, true);
        delete this;
        return 1;
    }
    if (dialog && (dialog->instanceof(OID_SETTINGSDLG) || dialog->instanceof(OID_KEYPAD_SETTINGSDLG))) {
        apply(reinterpret_cast<SettingsValues*>(value), dialog);
        return 1;
    }
    if (dialog && (dialog->instanceof(OID_MPENMSGBOX) || dialog->instanceof(OID_KEYPAD_MSGBOX))) {
        // Copied because the member is gone after delete this, and the application is closed last.
        ApplicationPanel* app = application;
        panel->closeDlg(dialog, true);
        restart->saveLastView();
        restart->setRestartRequested(true);
        delete this;
        app->closeApplication();
        return 1;
    }
    delete this;
    return 1;
}

void UISettings::apply(SettingsValues* values, MWTComponent* dialog)
{
    panel->closeDlg(dialog, true);
    if (!values) {
        delete this;
        return;
    }
    config->setScaleUnit(ClientConfig::parseScaleUnit(&values->scaleUnit));
    config->setRoutingOption(values->routingOption);
    const String* region = config->getMapRegion();
    const String* lang = config->getLang();
    // Compared while config still holds the old values, so this must come before the setters. Case
    // is ignored: "en" against "EN" is no change, but a missing stored value counts as one.
    const bool changed = !region || !lang || !lang->equalsIgnoreCase(&values->language) ||
                         !region->equalsIgnoreCase(&values->mapId);
    if (changed) {
        config->setLang(values->language);
        config->setMapRegion(values->mapId);
    }
    config->setCountry(values->country);
    config->save(String(u"config.txt"));
    delete values;
    // The question is tried only after a change; if its box opens, the command must live on to
    // receive the answer.
    if (!changed || !panel->showMsgBox(this, String(u"RESTART_APP"), nullptr))
        delete this;
}
