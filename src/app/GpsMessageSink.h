// A receiver of a GPS device's diagnostic texts.
#pragma once

#include "mbase/String.h"

class GpsMessageSink {
public:
    virtual ~GpsMessageSink() = default;
    virtual void message(const String& text, int level) = 0;
};
