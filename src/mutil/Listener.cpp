// A receiver of notifications from a ListenerSupport.
#include "mutil/Listener.h"

#include "mbase/ClassIds.h"

bool Listener::instanceof(int id) const { return id == OID_LISTENER; }
