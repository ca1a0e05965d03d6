// The face of anything a thread can run.
#pragma once

#include "mbase/ClassIds.h"

class Runnable {
public:
    virtual ~Runnable() = default;
    // Answers only OID_RUNNABLE.
    virtual bool instanceof(int classId) const { return classId == OID_RUNNABLE; }
    virtual void run() = 0;
};
