// Thread table entries compare by system thread id.
#include "mbase/ThreadKey.h"

bool ThreadKey::equals(const Object* other) const {
    return other && static_cast<const ThreadKey*>(other)->id == id;
}
