// Error of the compressed streams: raised by the inflating stream in place of a DataFormatException.
#pragma once

#include "mbase/IOException.h"

class ZipException : public IOException {
public:
    explicit ZipException(const String& message);
    bool instanceof(int classId) const override;
};
