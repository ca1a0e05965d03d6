// fuzz-libs: peloxmrc pelox mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// Fuzz target: a command envelope (a record descriptor and one record over it, from the store stream, or the
// transport when the first byte is odd) handed to the map rendering component's processCommand on a canvas whose
// thread never runs, with an open map. The second bit names the envelope "MLC"; the third hands it in while the
// map is not open yet, so that it waits and the trigger replays it. A second envelope of the same bytes follows,
// so that declarations meet objects already there.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzInput.h"
#include "mapengine/DataIO.h"
#include "mapengine/MapCanvas.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/VLKPMap.h"
#include "maplet/Maplet.h"
#include "mawt/Rectangle.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "peloxmrc/MRC.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/TPIO.h"
#include "protocol/VLKNamedRecord.h"

namespace {


// The envelope read from in (null when the descriptor or the record is damaged); it owns its descriptor.
MGeneric* readEnvelope(DataIO* in, bool named)
{
    Exception* err = nullptr;
    MGenericDescriptor* descriptor = new MGenericDescriptor;
    in->beginRead(err);
    descriptor->read(in, err);
    if (err) {
        delete err;
        delete descriptor;
        return nullptr;
    }
    MGeneric* record = named ? new VLKNamedRecord(String(u"MLC"), descriptor, true) : new MGeneric(descriptor, nullptr, 0);
    record->read(in, nullptr, err);
    if (err) {
        delete err;
        delete record;
        return nullptr;
    }
    return record;
}

MGeneric* envelopeOf(const uint8_t* data, size_t size)
{
    bool named = (data[0] & 2) != 0;
    if (data[0] & 1) {
        TPIO transport(inputOf(data + 1, size - 1), new ByteArrayOutputStream(64), nullptr);
        return readEnvelope(&transport, named);
    }
    DataInputStream in(inputOf(data + 1, size - 1), true);
    StoreDataIO store(&in, nullptr);
    return readEnvelope(&store, named);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    Rectangle bounds(0, 0, 240, 320);
    Maplet* maplet = new Maplet(new MapCanvas(nullptr), nullptr, &bounds, nullptr);
    VLKPMap* map = new VLKPMap();
    map->rasterWidth = 1 << 20;
    map->rasterHeight = 1 << 20;
    map->originX = 600;
    map->originY = 3000;
    map->scaleX = map->scaleY = 0.0005;
    bool waits = (data[0] & 4) != 0;
    map->infoRead = !waits;
    maplet->map = map;
    MRC* mrc = new MRC;
    mrc->maplet = maplet;
    for (int round = 0; round < 2; round++) {
        if (MGeneric* envelope = envelopeOf(data, size))
            mrc->processCommand(envelope);
    }
    if (waits) {
        map->infoRead = true;
        mrc->onTrigger();
    }
    delete mrc;
    delete maplet;
    return 0;
}
