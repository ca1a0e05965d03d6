// Enumeration: the face through which the elements of a collection are walked one by one.
#pragma once

#include "mbase/ClassIds.h"
#include "mbase/Object.h"

class Enumeration {
public:
    virtual ~Enumeration() = default;
    virtual bool instanceof(int id) const { return id == OID_ENUMERATION; }
    virtual bool hasMoreElements() = 0;
    // The next element, or null when none is left.
    virtual Object* nextElement() = 0;
};
