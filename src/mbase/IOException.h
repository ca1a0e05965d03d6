// Exception of input and output operations.
#pragma once

#include "mbase/Exception.h"

class IOException : public Exception {
public:
    explicit IOException(const String& message) : Exception(message) {}

    bool instanceof(int classId) const override;
};
