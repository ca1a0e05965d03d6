// Periodic work registered with a Trigger: fired when its interval has elapsed.
#include "mutil/TriggerClient.h"

#include "mbase/Assert.h"
#include "mbase/ClassIds.h"

TriggerClient::~TriggerClient() { MASSERT(!theTrigger); }

bool TriggerClient::instanceof(int id) const { return id == OID_TRIGGERCLIENT; }
