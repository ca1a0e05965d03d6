// A host name that no lookup resolves, with the system error of the lookup.
#pragma once

#include "mbase/Exception.h"

class UnknownHostException : public Exception {
public:
    UnknownHostException(const String& message, int errorCode);
    bool instanceof(int classId) const override;

    int getErrorCode() const { return errorCode; }

private:
    int errorCode;
};
