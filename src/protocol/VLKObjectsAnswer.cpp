// Decoding of objects answers into packed object records.
#include "protocol/VLKObjectsAnswer.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "mapengine/DataIO.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/IOException.h"
#include "mbase/Memory.h"
#include "mbase/Mutex.h"
#include "mbase/Vector.h"
#include "protocol/FieldCodecs.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/PackedGeometry.h"
#include "protocol/ProtocolClassIds.h"

// Turns an objects answer into byte records for one layer. The map is looked up by its id, and its
// layer decides the id width, the point or packed geometry layout and the attribute types. Two
// runs follow, new objects in pass 0 and changed ones in pass 1; each object is assembled in
// scratch, then copied to the pool. The records die with the answer, which owns the pool.
VLKObjectsAnswer::VLKObjectsAnswer(int id) : VLKMessage(id), pool(new ChunkAllocator(POOL_CHUNK)) {}

VLKObjectsAnswer::~VLKObjectsAnswer() {
    delete pool;
    mbaseFree(scratch);
}

bool VLKObjectsAnswer::instanceof(int classId) const {
    return classId == OID_VLKOBJECTSANSWER || VLKMessage::instanceof(classId);
}

void VLKObjectsAnswer::ensureScratch(int size) {
    if (size <= scratchSize)
        return;
    // At least doubling keeps reallocations rare: from 536 bytes, a request for 600 gives 1072.
    // The old bytes are copied because a record may be half built. The buffer can move, so callers
    // must index from scratch again after each call and keep no pointer into it.
    int grown = scratchSize * 2 > size ? scratchSize * 2 : size;
    unsigned char* bigger = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(grown)));
    if (scratchSize > 0)
        std::memcpy(bigger, scratch, static_cast<size_t>(scratchSize));
    mbaseFree(scratch);
    scratch = bigger;
    scratchSize = grown;
}

void VLKObjectsAnswer::read(DataIO* stream, Exception*& err) {
    mapId = stream->readShort(err);
    if (err)
        return;
    map = nullptr;
    if (mapsLock)
        mapsLock->lock();
    // Without maps the loop starts at -1 and never runs, which ends in the same error as an
    // unknown map id.
    for (int i = maps ? maps->size() - 1 : -1; i >= 0; --i) {
        VLKPMap* m = static_cast<VLKPMap*>(maps->elementAt(i));
        if (m->mapId == mapId) {
            map = m;
            break;
        }
    }
    if (mapsLock)
        mapsLock->unlock();
    if (!map) {
        err = new IOException("35233");
        return;
    }
    layer = stream->readShort(err);
    if (err)
        return;
    if (layer < 0 || layer >= map->layerCount) {
        err = new IOException("bad objects answer");
        return;
    }
    VLKPLayer* target = map->layers[layer];
    const MGenericDescriptor* attributes = target->attributes;
    int fieldCount = attributes ? attributes->size() : 0;
    bool point = target->isPointLayer();
    // The id width is not on the wire but follows from the layer's object count: 255 objects take
    // one byte, 256 take two, 65536 take three. Point layers of a map without fixed ids send no
    // id, and their records carry 0.
    int idBytes = target->objectCount > 65535 ? 3 : target->objectCount > 255 ? 2 : 1;
    if (point && !map->idsFixed)
        idBytes = 0;
    ensureScratch(512 + 8 * fieldCount);
    for (int pass = 0; pass < 2 && !err; ++pass) {
        int count = stream->readShort(err);
        if (!err && count < 0)
            err = new IOException("bad objects answer");
        if (err)
            return;
        // One slot more than count holds the terminating null, so an empty run is still a valid
        // list. The null moves on behind each finished record, which keeps the list terminated if
        // reading stops early.
        unsigned char** list = static_cast<unsigned char**>(pool->alloc(sizeof(unsigned char*) * (count + 1), 8));
        list[0] = nullptr;
        records[pass] = list;
        for (int k = 0; k < count; ++k) {
            list[k] = nullptr;
            int offset = 0;
            // The offset comes high byte first: bytes 1 and 2 give 258, which with a firstObject
            // of 1000 makes id 1258.
            for (int b = 0; b < idBytes; ++b)
                offset = (offset << 8) | stream->nextUnsignedByte(err);
            int pos = 0;
            // An id past the int range is given the removed mark -1, which the map skips as a bad id.
            int64_t id = idBytes ? int64_t(target->firstObject) + offset : 0;
            writeIntBE(scratch, 0, id > INT_MAX ? -1 : static_cast<int>(id));
            // A point record holds the id at 0 and the two coordinates at 4 and 8; attributes
            // start at 12.
            if (point) {
                writeIntBE(scratch, 4, static_cast<int>(stream->nextInt(err)));
                writeIntBE(scratch, 8, static_cast<int>(stream->nextInt(err)));
                pos = 12;
            } else {
                // The count grows in steps: one byte up to 254, then 255 announces a biased short,
                // where -32468 means 300. A short of 32767 gives 65535, which announces a full
                // int.
                int n = stream->nextUnsignedByte(err);
                if (n == 255) {
                    n = stream->nextShort(err) + 32768;
                    if (n == 65535)
                        n = stream->nextInt(err);
                }
                int format = stream->nextUnsignedByte(err);
                int packed = packedGeometrySize(format, n);
                if (!err && packed < 0)
                    err = new IOException("bad objects answer");
                if (err)
                    return;
                // The size counts the format byte, read already; changes carry the steps only, their start point
                // staying the replaced object's.
                packed -= pass == 1 ? 9 : 1;
                // Bytes 4 to 19 stay zero in a non-point record; the compact point count starts at
                // 20, followed by the format byte and the packed geometry.
                std::memset(scratch + 4, 0, 16);
                ensureScratch(20 + 5 + 1 + 8 * fieldCount + 512);
                pos = writeCompactInt(scratch, 20, n);
                scratch[pos++] = static_cast<unsigned char>(format);
                // Read in slices, so a lying count costs no more memory than the bytes that really come.
                int done = 0;
                // A geometry of 10000 bytes comes in slices of 4096, 4096 and 1808, with scratch
                // grown before each one.
                while (done < packed && !err) {
                    int slice = packed - done < 4096 ? packed - done : 4096;
                    ensureScratch(pos + slice + 8 * fieldCount + 512);
                    // When the stream offers no window for the slice, its bytes are fetched one by
                    // one.
                    if (const unsigned char* window = stream->takeReadWindow(slice)) {
                        std::memcpy(scratch + pos, window, static_cast<size_t>(slice));
                    } else {
                        for (int i = 0; i < slice && !err; ++i)
                            scratch[pos + i] = static_cast<unsigned char>(stream->nextUnsignedByte(err));
                    }
                    pos += slice;
                    done += slice;
                }
            }
            // Only new objects carry attributes; the record of a changed object ends with its
            // geometry.
            for (int f = 0; pass == 0 && f < fieldCount && !err; ++f) {
                switch (attributes->getType(f)) {
                case MGenericDescriptor::BYTE:
                case MGenericDescriptor::UBYTE:
                    ensureScratch(pos + 1);
                    scratch[pos++] = static_cast<unsigned char>(stream->nextUnsignedByte(err));
                    break;
                case MGenericDescriptor::SHORT: {
                    int v = stream->nextShort(err);
                    ensureScratch(pos + 2);
                    scratch[pos++] = static_cast<unsigned char>(v >> 8);
                    scratch[pos++] = static_cast<unsigned char>(v);
                    break;
                }
                case MGenericDescriptor::INT:
                    ensureScratch(pos + 4);
                    writeIntBE(scratch, pos, static_cast<int>(stream->nextInt(err)));
                    pos += 4;
                    break;
                case MGenericDescriptor::DOUBLE: {
                    double d = stream->readDouble(err);
                    uint64_t bits;
                    // Copying the bits allows the double to be stored high word first like the
                    // other numbers: 1.0 becomes 3F F0 followed by six zero bytes.
                    std::memcpy(&bits, &d, 8);
                    ensureScratch(pos + 8);
                    writeIntBE(scratch, pos, static_cast<int>(bits >> 32));
                    writeIntBE(scratch, pos + 4, static_cast<int>(bits));
                    pos += 8;
                    break;
                }
                case MGenericDescriptor::STRING: {
                    stream->readString(text, err);
                    // UTF-8 straight into the record, each 16-bit unit on its own (as String::toUTF8 does).
                    const MCHAR* chars = text.c_str();
                    int units = text.length();
                    int length = 0;
                    // The length is measured first because its compact prefix varies in size and
                    // stands before the text. Units 0x61, 0xE9 and 0x20AC count 1 + 2 + 3 = 6
                    // bytes; a surrogate pair counts six.
                    for (int i = 0; i < units; ++i)
                        length += chars[i] < 0x80 ? 1 : chars[i] < 0x800 ? 2 : 3;
                    ensureScratch(pos + 5 + length);
                    pos = writeCompactInt(scratch, pos, length);
                    for (int i = 0; i < units; ++i) {
                        unsigned c = chars[i];
                        if (c < 0x80) {
                            scratch[pos++] = static_cast<unsigned char>(c);
                        } else if (c < 0x800) {
                            // Unit 0xE9 becomes the bytes C3 A9.
                            scratch[pos++] = static_cast<unsigned char>(0xC0 | (c >> 6));
                            scratch[pos++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                        } else {
                            scratch[pos++] = static_cast<unsigned char>(0xE0 | (c >> 12));
                            scratch[pos++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                            scratch[pos++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                        }
                    }
                    break;
                }
                default:
                    break;
                }
            }
            if (err)
                return;
            unsigned char* entry = static_cast<unsigned char*>(pool->alloc(static_cast<size_t>(pos) + 4, 0));
            // The length leaves out its own four bytes: a point without attributes stores 12 and
            // takes 16 bytes of the pool.
            writeIntBE(entry, 0, static_cast<int>(pos));
            std::memcpy(entry + 4, scratch, static_cast<size_t>(pos));
            list[k] = entry;
            list[k + 1] = nullptr;
        }
    }
}
