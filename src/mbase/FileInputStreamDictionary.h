// Dictionary of the files below one folder; names never leave that folder unless absolute names are enabled.
#pragma once

#include "mbase/InputStreamDictionary.h"
#include "mbase/String.h"

class FileInputStreamDictionary : public InputStreamDictionary {
public:
    // directory is joined to names without a separator: give it with its trailing separator.
    explicit FileInputStreamDictionary(const String& directory);

    InputStream* open(const String& name, Exception*& err) override;

    // Allows "file:///" names, absolute paths, drive prefixes and ".." (off by default).
    void setAbsoluteNamesEnabled(bool enabled) { absoluteNames = enabled; }

protected:
    String directory;
    bool absoluteNames;
};
