// A trigger client that is fired on the UI thread through the message loop.
#pragma once

#include "mutil/TriggerClient.h"

class UITriggerClient : public TriggerClient {
public:
    bool instanceof(int id) const override;
};
