// Store files on the device's disk, through RandomAccessFile.
#pragma once

#include "mapengine/StoreMedium.h"

class DiskStoreMedium : public StoreMedium {
public:
    StoreMediumFile* open(const String& path, int mode, bool& created) override;
    bool remove(const String& path) override;
    bool syncFolder(const String& path) override;
};
