// Periodic work registered with a Trigger: fired when its interval has elapsed.
#include "mutil/TriggerClient.h"

#include "mbase/Assert.h"
#include "mbase/ClassIds.h"
#include "mutil/Trigger.h"

TriggerClient::~TriggerClient() { MASSERT(!theTrigger); }

void TriggerClient::leaveTrigger()
{
    if (Trigger* trigger = theTrigger.load())
        trigger->registerClient(this, false);
}

bool TriggerClient::instanceof(int id) const { return id == OID_TRIGGERCLIENT; }
