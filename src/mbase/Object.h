// Root of the class model: identity equality, address hash, class-id type tests and an address text.
#pragma once

#include "mbase/ClassIds.h"
#include "platform/PlatformTypes.h"

class String;

// Every class answers its own class id from instanceof and then asks its bases; there is no other type information.
// Overrides keep the signatures exactly, const included.
class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    // Identity: true only for this very object.
    virtual bool equals(const Object* other) const;
    // From the address (its low 32 bits): a value between 0 and 999 for addresses below 2^31.
    virtual int hashCode() const;
    virtual bool instanceof(int classId) const;
    // "0x" and the address in lower-case hexadecimal.
    virtual String toString() const;

    // The hash and text that an object at address would answer.
    static int hashOfAddress(MUWORD address);
    static String addressText(MUWORD address);
};
