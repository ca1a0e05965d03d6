// The process-wide choice of storage for store files.
#include "mapengine/StoreMedium.h"

#include <atomic>

#include "mapengine/DiskStoreMedium.h"

namespace {

std::atomic<StoreMedium*> current{nullptr};

} // namespace

StoreMedium* StoreMedium::getCurrent() {
    StoreMedium* medium = current.load();
    if (medium)
        return medium;
    static DiskStoreMedium disk;
    return &disk;
}

void StoreMedium::setCurrent(StoreMedium* medium) {
    current.store(medium);
}
