// Thread table entries compare by system thread id.
#include "mbase/ThreadKey.h"

bool ThreadKey::equals(const Object* other) const {
    const ThreadKey* key = dynamic_cast<const ThreadKey*>(other);
    return key && key->id == id;
}
