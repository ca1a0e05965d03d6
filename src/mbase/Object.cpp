// Root-class behaviour: identity, address hash and address text.
#include "mbase/Object.h"

#include "mbase/Long.h"
#include "mbase/String.h"

bool Object::equals(const Object* other) const {
    return other == this;
}

int Object::hashCode() const {
    return hashOfAddress(reinterpret_cast<MUWORD>(this));
}

bool Object::instanceof(int classId) const {
    return classId == OID_OBJECT;
}

String Object::toString() const {
    return addressText(reinterpret_cast<MUWORD>(this));
}

int Object::hashOfAddress(MUWORD address) {
    // The fraction of the address times the golden ratio spreads neighbouring addresses over 0..999.
    double scaled = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(address))) * 0.6180339887;
    double fraction = scaled - static_cast<double>(static_cast<int64_t>(scaled));
    return static_cast<int>(fraction * 1000.0);
}

String Object::addressText(MUWORD address) {
    String s("0x");
    Long::appendTo(s, static_cast<int64_t>(address), true);
    return s;
}
