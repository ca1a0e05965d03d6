// fuzz-libs: protocol mapengine bitmapgraphics mawt mutil mzip mnet mbase platform
// Fuzz target: a run of answer frames from the service over the transport, each read by the answer its command id
// chooses (objects answers against an open map, at first of a line and a point layer, then given to its layer
// update; a map description replaces the open map's).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "FuzzInput.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/NullOutputStream.h"
#include "mbase/Vector.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKAnswer.h"
#include "protocol/VLKObjectsAnswer.h"

namespace {

constexpr int MAX_FRAMES = 64;


void writeDescriptor(DataIO* io, const char16_t* const* names, const int* types, int n, Exception*& err) {
    MGenericDescriptor d;
    for (int i = 0; i < n; ++i)
        d.addField(names[i], types[i], nullptr);
    d.write(io, err);
}

// Map 5: layer 0 of 300 lines (an int and a string attribute), layer 1 of 10 points (a short).
VLKPMap* openMap() {
    ByteArrayOutputStream* sink = new ByteArrayOutputStream(256);
    DataOutputStream out(sink, true);
    StoreDataIO w(nullptr, &out);
    Exception* err = nullptr;
    const char16_t* v[] = {u"v"};
    const int intType[] = {MGenericDescriptor::INT};
    w.writeByte(1, err);
    w.writeInt(0, err);
    w.writeShort(5, err);
    w.writeString(String("info"), err);
    w.writeString(String("map"), err);
    w.writeShort(0, err);
    w.writeString(String("t"), err);
    w.writeDouble(1.0, err);
    w.writeInt(4096, err);
    w.writeInt(4096, err);
    w.writeInt(1000, err);
    for (double d : {0.0, 0.0, 1.0, 1.0})
        w.writeDouble(d, err);
    w.writeShort(2, err);
    const char16_t* lineNames[] = {u"a0", u"a1"};
    const int lineTypes[] = {MGenericDescriptor::INT, MGenericDescriptor::STRING};
    const char16_t* pointNames[] = {u"a0"};
    const int pointTypes[] = {MGenericDescriptor::SHORT};
    for (int layer = 0; layer < 2; ++layer) {
        w.writeString(String(layer ? "points" : "lines"), err);
        w.writeInt(layer ? 10 : 300, err);
        w.writeByte(layer ? 1 : 0, err);
        writeDescriptor(&w, v, intType, 1, err);
        w.writeInt(1, err);
        if (layer)
            writeDescriptor(&w, pointNames, pointTypes, 1, err);
        else
            writeDescriptor(&w, lineNames, lineTypes, 2, err);
    }
    writeDescriptor(&w, v, intType, 1, err);
    w.writeInt(1, err);
    DataInputStream in(inputOf(sink->getBuffer(), static_cast<size_t>(sink->size())), true);
    StoreDataIO r(&in, nullptr);
    VLKPMap* map = new VLKPMap();
    map->readMapInfo(&r, err);
    delete err;
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VLKPMap* map = openMap();
    Vector maps(1);
    maps.addElement(map);
    TPIO io(inputOf(data, size), new NullOutputStream(), nullptr);
    Exception* err = nullptr;
    for (int frame = 0; frame < MAX_FRAMES && !err; ++frame) {
        io.beginRead(err);
        int id = io.readShort(err);
        if (err)
            break;
        if (id == VLKAnswer::OBJECTS) {
            VLKObjectsAnswer answer(id);
            answer.maps = &maps;
            answer.read(&io, err);
            if (!err)
                map->updateLayer(answer.records, answer.layer);
        } else if (id == VLKAnswer::MAP_INFO) {
            // Read into the open map, as the client reads the description of the map it opens: later objects
            // answers meet the header that came with it.
            VLKAnswer answer(id, map);
            answer.read(&io, err);
        } else if (id != 2) {
            VLKAnswer answer(id, nullptr);
            answer.read(&io, err);
        }
        io.endRead(err);
    }
    delete err;
    maps.removeAllElements(false);
    delete map;
    return 0;
}
