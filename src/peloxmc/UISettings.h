// The command behind the settings dialog: stores the chosen values in config.txt and, when the language or the map
// changed, asks to restart the program and restarts it on a positive answer.
#pragma once

#include "peloxmc/UICommand.h"

class ApplicationPanel;
class ClientConfig;
class RestartPanel;
class SettingsValues;

// Class id of the keypad front-end's settings dialog and message box, whose events the command takes too.
constexpr int OID_KEYPAD_SETTINGSDLG = 1212;
constexpr int OID_KEYPAD_MSGBOX = 1211;
// What every keypad dialog answers, after its own id.
constexpr int OID_KEYPAD_DIALOG = 1210;

class UISettings : public UICommand {
public:
    bool deletesItself() const override { return true; }
    // config: the client's settings (not owned); application closes the program, restart keeps the view and the
    // restart flag (neither owned).
    UISettings(CommandPanel* panel, ClientConfig* config, ApplicationPanel* application, RestartPanel* restart);
    // Code 4 from the settings dialog applies its values (the record is deleted); code 4 from the restart question
    // keeps the last view, asks for the restart and closes the application; any other code 4 ends the command;
    // other codes close the dialog and end it. Always 1.
    int handleEvent(int code, MWORD value, MWTComponent* dialog) override;

private:
    void apply(SettingsValues* values, MWTComponent* dialog);

    ClientConfig* config;
    ApplicationPanel* application;
    RestartPanel* restart;
};
