// The pen dialog that asks for the e-mail address a route (or a route with its map) goes to: the send dialog's
// field, button and behaviour under the e-mail dialog's class name.
#pragma once

#include "peloxmc/MPenSendDlg.h"

class MPenSendEmailDlg : public MPenSendDlg {};
