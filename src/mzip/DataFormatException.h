// Malformed compressed data (also raised by the map store for its own record errors).
#pragma once

#include "mbase/Exception.h"

class DataFormatException : public Exception {
public:
    explicit DataFormatException(const String& message);
    bool instanceof(int classId) const override;
};
