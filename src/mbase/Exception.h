// Root of the exception objects that failing operations hand back through a trailing `Exception*& err`.
#pragma once

#include "mbase/String.h"

// Convention: the caller empties err before the call; on failure the operation stores a new exception there
// (the caller owns and deletes it) and returns a neutral value; on success err is left unchanged.
class Exception : public Object {
public:
    explicit Exception(const String& message) : message(message) {}

    bool instanceof(int classId) const override;
    // The text given at construction; valid while the exception lives.
    const String& getMessage() const { return message; }

private:
    const String message;
};
