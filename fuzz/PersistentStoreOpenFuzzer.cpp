// Fuzz target: a persistent map store from arbitrary bytes, opened as a map, loaded, changed, committed, compacted.
// fuzz-libs: mapengine
// Input as StoreOpenFuzzer's: two big-endian 16-bit lengths (data file, node file), the data file, the node file,
// then the log.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "StoreFilesInput.h"
#include "mapengine/PersistentObjectStore.h"
#include "mapengine/PersistentPMap.h"
#include "mapengine/StoreFileSet.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mbase/Memory.h"
#include "protocol/FieldCodecs.h"

namespace {

void loadAndRead(PersistentPMap& map) {
    std::vector<int> pairs;
    for (int layer = 0; layer < map.layerCount; ++layer) {
        pairs.push_back(layer);
        pairs.push_back(0);
    }
    map.queueArea(0, 0, map.rasterWidth, map.rasterHeight, pairs.data(), map.layerCount);
    for (int id = 0; id < 16; ++id)
        for (int layer = 0; layer < map.layerCount && map.getStore(); ++layer)
            map.getStore()->queueIdLookup(id, layer);
    map.loadQueued();
    VLKObjectCursor* cursor = map.createCursor();
    for (int layer = 0; layer < map.layerCount; ++layer) {
        cursor->init(map.layers[layer], nullptr, 0, -1);
        while (cursor->next()) {
        }
    }
    delete cursor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CrashMedium medium;
    if (!putStoreFiles(data, size, medium))
        return 0;
    StoreMedium::setCurrent(&medium);
    StoreFileSet::setCommitWait(0);
    {
        PersistentPMap map;
        if (map.openStore(String("m"))) {
            loadAndRead(map);
            // A new object and a change of the stored ones, a dropped layer, a commit, a compaction, a reopening.
            if (map.layerCount > 0) {
                unsigned char record[16];
                writeIntBE(record, 0, 12);
                writeIntBE(record, 4, 7);
                writeIntBE(record, 8, map.rasterWidth / 2);
                writeIntBE(record, 12, map.rasterHeight / 2);
                unsigned char* entry = record;
                unsigned char* added[] = {entry, nullptr};
                unsigned char* none[] = {nullptr};
                unsigned char** lists[] = {added, none};
                map.updateLayer(lists, 0);
                map.commit();
                unsigned char flags[1] = {1};
                map.clearLayers(map.layerCount == 1 ? flags : nullptr, 1);
                map.commit();
                map.compact(200);
            }
            PersistentPMap again;
            if (again.openStore(String("m")))
                loadAndRead(again);
        }
    }
    StoreMedium::setCurrent(nullptr);
    return 0;
}
