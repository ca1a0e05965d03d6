// A trigger client that is fired on the UI thread through the message loop.
#include "mutil/UITriggerClient.h"

#include "mbase/ClassIds.h"

bool UITriggerClient::instanceof(int id) const { return id == OID_UITRIGGERCLIENT || id == OID_TRIGGERCLIENT; }
