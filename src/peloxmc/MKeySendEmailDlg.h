// The keypad dialog that asks for the address a route goes to by e-mail, with the earlier addresses in the history
// file "emailHistory".
#pragma once

#include "peloxmc/MKeySendDlg.h"

class MKeySendEmailDlg : public MKeySendDlg {
protected:
    const MCHAR* historyName() const override { return u"emailHistory"; }
    const MCHAR* logName() const override { return u"MKeySendEmailDlg"; }
};
