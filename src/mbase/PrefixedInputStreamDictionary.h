// Dictionary that decorates each name with a prefix and a suffix before asking the dictionary it wraps.
#pragma once

#include "mbase/InputStreamDictionary.h"
#include "mbase/String.h"

class PrefixedInputStreamDictionary : public InputStreamDictionary {
public:
    PrefixedInputStreamDictionary(InputStreamDictionary* inner, bool ownsInner, const String& prefix, const String& suffix);
    ~PrefixedInputStreamDictionary() override;

    InputStream* open(const String& name, Exception*& err) override;

protected:
    InputStreamDictionary* inner;
    bool ownsInner;
    String prefix;
    String suffix;
};
