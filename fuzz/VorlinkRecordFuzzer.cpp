// fuzz-libs: protocol mapengine mzip mnet mbase platform
// Fuzz target: descriptors and records from arbitrary bytes over the store stream, the transport and the compressed
// transport (message headers and zlib data), and packed coordinates checked against their size before decoding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/StoreDataIO.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mbase/Memory.h"
#include "mbase/NullOutputStream.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/PackedGeometry.h"
#include "protocol/TPIOCompressed.h"

namespace {


// A descriptor, then records over it until an error; each record is written back out.
void readRecords(DataIO* in, DataIO* out, bool usePool) {
    Exception* err = nullptr;
    MGenericDescriptor descriptor;
    in->beginRead(err);
    descriptor.read(in, err);
    ChunkAllocator pool(4096);
    for (int i = 0; i < 4 && !err; ++i) {
        MGeneric record(&descriptor, nullptr, MGeneric::SHARED_DESCRIPTOR);
        record.read(in, usePool ? &pool : nullptr, err);
        Exception* writeErr = nullptr;
        record.write(out, writeErr);
        delete writeErr;
    }
    delete err;
}

void decodeGeometry(const uint8_t* data, size_t size) {
    if (size < 3)
        return;
    int pointCount = (data[0] << 8) | data[1];
    const uint8_t* packed = data + 2;
    int bytes = packedGeometrySize(packed[0], pointCount);
    if (bytes < 0 || static_cast<size_t>(bytes) > size - 2)
        return;
    // An exact-size copy, so a read beyond the packed bytes is caught.
    std::vector<unsigned char> exact(packed, packed + bytes);
    PointBuffer points;
    decodeObjectGeometry(exact.data(), pointCount, points);
    decodeObjectGeometryClipped(exact.data(), pointCount, -1000, -1000, 1000, 1000, data[2] & 15, points);
    int x, y, w, h;
    decodeLayerGeometry(exact.data(), pointCount, x, y, w, h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    {
        DataInputStream in(inputOf(data, size), true);
        DataOutputStream out(new NullOutputStream(), true);
        StoreDataIO store(&in, &out);
        readRecords(&store, &store, size & 1);
    }
    {
        TPIO transport(inputOf(data, size), new ByteArrayOutputStream(64), nullptr);
        readRecords(&transport, &transport, false);
    }
    {
        TPIOCompressed compressed(inputOf(data, size), new ByteArrayOutputStream(64), nullptr);
        readRecords(&compressed, &compressed, false);
        Exception* err = nullptr;
        for (int i = 0; i < 8 && !err; ++i) {
            compressed.beginRead(err);
            compressed.readInt(err);
            compressed.readShort(err);
        }
        delete err;
    }
    decodeGeometry(data, size);
    return 0;
}
