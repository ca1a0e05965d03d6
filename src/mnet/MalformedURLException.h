// A text that does not parse as a URL.
#pragma once

#include "mbase/Exception.h"

class MalformedURLException : public Exception {
public:
    explicit MalformedURLException(const String& message) : Exception(message) {}
};
