// Static helpers over the device's locale.
#pragma once

#include "mbase/String.h"

class CEPlatform {
public:
    // The two-letter language code of the device's user locale in lower case; empty when it has none.
    static String getLanguageCode();
};
