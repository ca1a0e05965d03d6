// The keypad dialog that asks for the number a route goes to by SMS, with the earlier numbers in the history file
// "smsHistory"; the command gets the typed number with OK (code 4) and with Cancel (code 5).
#pragma once

#include "peloxmc/MKeyHistoryInputPanel.h"

class MKeySendDlg : public MKeyHistoryInputPanel {
public:
    // The map widget's set-up, then the field "INP_CITY", the indicator and the soft keys.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The OK key is updated before every event; then as every input.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Hides the dialog; with OK the typed text goes to the history and the file is written; the command gets the
    // text with code 4 or 5.
    void close(bool ok) override;

protected:
    const MCHAR* historyName() const override { return u"smsHistory"; }
    // The class name the closing is logged under.
    virtual const MCHAR* logName() const { return u"MKeySendDlg"; }
};
