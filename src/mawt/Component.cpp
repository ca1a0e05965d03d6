// A window-system component; here only as far as others hold pointers to it and test its class id.
#include "mawt/Component.h"

#include "mawt/MawtClassIds.h"

bool Component::instanceof(int id) const { return id == OID_COMPONENT || Object::instanceof(id); }
