// Exception for data that ended too early.
#pragma once

#include "mbase/IOException.h"

class EOFException : public IOException {
public:
    explicit EOFException(const String& message) : IOException(message) {}

    bool instanceof(int classId) const override;
};
