// fuzz-libs: mapengine protocol mawt mutil mzip mnet mbase platform
// Fuzz target: a map description (header and layers) from arbitrary bytes over the store stream or the transport,
// then packed object records from the rest fed to the map's layer update as new and changed objects, and every
// stored object read back through a cursor with all its attribute getters and its coordinates.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/String.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"

namespace {


void readDescription(VLKPMap& map, const uint8_t* data, size_t size, bool transport) {
    Exception* err = nullptr;
    if (transport) {
        TPIO stream(inputOf(data, size), new ByteArrayOutputStream(64), nullptr);
        map.readMapInfo(&stream, err);
    } else {
        DataInputStream in(inputOf(data, size), true);
        StoreDataIO stream(&in, nullptr);
        map.readMapInfo(&stream, err);
    }
    delete err;
}

// Every object of every layer, every field by every getter, and its coordinates.
void readBack(VLKPMap& map) {
    VLKObjectCursor* cursor = map.createCursor();
    PointBuffer points;
    String text;
    Rectangle area(-100, -100, 5000, 5000);
    for (int l = 0; l < map.layerCount; ++l) {
        cursor->init(map.layers[l], l & 1 ? &area : nullptr, l & 1, 0);
        while (VLKObject* o = cursor->next()) {
            int fields = map.layers[l]->attributes ? map.layers[l]->attributes->size() : 0;
            for (int f = 0; f <= fields; ++f) {
                o->getInt(f);
                o->getDouble(f);
                o->getString(f, text);
            }
            o->decodeGeometry(points);
            o->decodeGeometryClipped(0, 0, 1000, 1000, 3, points);
        }
    }
    delete cursor;
}

}  // namespace

// Input: a 16-bit length n, n bytes of map description (the first byte's low bit picks the stream), then records:
// a layer byte, a byte whose low bit marks a changed object, a 16-bit length and the record's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 1 << 16)
        return 0;
    size_t n = (size_t(data[0]) << 8) | data[1];
    if (n > size - 2)
        n = size - 2;
    VLKPMap map;
    readDescription(map, data + 2, n, n > 0 && (data[2] & 1));
    // Exact-size entries behind their lengths, so a read past a record is caught.
    std::vector<unsigned char*> lists[2];
    std::vector<unsigned char*> owned;
    size_t at = 2 + n;
    int layer = 0;
    auto flush = [&]() {
        lists[0].push_back(nullptr);
        lists[1].push_back(nullptr);
        unsigned char** both[2] = {lists[0].data(), lists[1].data()};
        map.updateLayer(both, layer);
        lists[0].clear();
        lists[1].clear();
    };
    while (at + 4 <= size) {
        int recordLayer = data[at];
        int pass = data[at + 1] & 1;
        size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        if (length > size - at)
            length = size - at;
        if (recordLayer != layer && (!lists[0].empty() || !lists[1].empty()))
            flush();
        layer = recordLayer;
        unsigned char* entry = static_cast<unsigned char*>(mbaseMalloc(length + 4));
        entry[0] = 0;
        entry[1] = 0;
        entry[2] = static_cast<unsigned char>(length >> 8);
        entry[3] = static_cast<unsigned char>(length);
        std::memcpy(entry + 4, data + at, length);
        at += length;
        owned.push_back(entry);
        lists[pass].push_back(entry);
    }
    flush();
    readBack(map);
    if (map.layerCount > 0) {
        unsigned char flags[1] = {1};
        map.clearLayers(map.layerCount == 1 ? flags : nullptr, 1);
    }
    for (unsigned char* e : owned)
        mbaseFree(e);
    return 0;
}
