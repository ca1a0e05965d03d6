// One map of the service's vector content: header, layers, packed objects in a store over a compactable pool.
#include "mapengine/VLKPMap.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "mapengine/DataIO.h"
#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapObjectGCThread.h"
#include "mapengine/ObjectStore.h"
#include "mapengine/VLKObject.h"
#include "mapengine/VLKObjectCursor.h"
#include "mapengine/VLKPLayer.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "mbase/System.h"
#include "protocol/FieldCodecs.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/PackedGeometry.h"

namespace {

// Builds a map from a stream, takes packed object updates into its store and answers coordinate,
// distance, size and attribute queries. readMapInfo has to deliver a header before there are
// layers and a store. An update is then checked and staged under storeLock alone and committed
// under both locks, after which the listeners hear of it. Where both locks are held, mapLock is
// taken first; several methods lock again what their caller already holds, so both locks must be
// re-entrant.
constexpr int LOG_ERROR = 4;
// The longest a new start waits for a trimming thread that has asked for its end.
constexpr int GC_END_WAIT_MS = 2000;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

// The bytes of the attribute field of type at p (whose record ends at end), or -1 when it does not fit.
int64_t fieldSize(int type, const unsigned char* p, const unsigned char* end) {
    switch (type) {
    case MGenericDescriptor::BYTE:
    case MGenericDescriptor::UBYTE:
        return 1;
    case MGenericDescriptor::SHORT:
        return 2;
    case MGenericDescriptor::INT:
        return 4;
    case MGenericDescriptor::DOUBLE:
        return 8;
    case MGenericDescriptor::STRING: {
        // The prefix is read only once its own bytes are known to lie before end. The text behind
        // it is not compared with end here; recordExtent does that with the size returned.
        if (p >= end)
            return -1;
        int size = compactIntLength(*p);
        if (end - p < size)
            return -1;
        // A text of 5 bytes behind a one-byte length gives 6. The sum is made in 64 bits so that a
        // huge length cannot wrap.
        return size + int64_t(readCompactInt(p, 0));
    }
    default:
        return 0;
    }
}

}  // namespace

VLKPMap::VLKPMap() : headerStrings(4), pool(new MemoryManager(4096)) { pool->setChunkSize(POOL_CHUNK); }

VLKPMap::~VLKPMap() {
    // The trimming thread uses the pool and both locks: it ends before any of them goes.
    if (gcThread) {
        gcThread->stop();
        delete gcThread;
        gcThread = nullptr;
    }
    // Deletes the store while the pool it was built over still exists.
    clear();
    delete pool;
}

VLKPMap* VLKPMap::create() { return new VLKPMap; }

bool VLKPMap::instanceof(int classId) const {
    return classId == OID_VLKPMAP || Object::instanceof(classId) || ListenerSupport::instanceof(classId);
}

VLKObjectCursor* VLKPMap::createCursor() { return new VLKObjectCursor(this); }

double VLKPMap::xToWorld(int x) { return x * scaleX + originX; }

// Row rasterHeight lands on originY: with a height of 1000, scaleY 0.5 and originY 10, y 1000
// gives 10 and y 0 gives 510.
double VLKPMap::yToWorld(int y) { return (static_cast<double>(rasterHeight) - y) * scaleY + originY; }

namespace {

// Truncation toward zero that saturates at the int range (NaN gives the lowest int) instead of being undefined.
int toRaster(double v) {
    // Written as a negation so that NaN, which fails every comparison, is caught here and does not
    // reach the cast.
    if (!(v > INT_MIN))
        return INT_MIN;
    if (v >= 2147483648.0)
        return INT_MAX;
    return static_cast<int>(v);
}

}  // namespace

int VLKPMap::worldToX(double wx) { return toRaster((wx - originX) / scaleX); }

// Undoes yToWorld up to the truncation: with a height of 1000, scaleY 0.5 and originY 10, 260
// gives 1000 - 250 / 0.5 = 500.
int VLKPMap::worldToY(double wy) { return toRaster(rasterHeight - (wy - originY) / scaleY); }

// A negative layer clears the whole store; without a store nothing happens.
void VLKPMap::clearLayerData(int layer) {
    storeLock.lock();
    if (store) {
        if (layer < 0)
            store->clearAll();
        else
            store->clearLayer(layer);
    }
    storeLock.unlock();
}

// Keeps for each layer a fading average of visited bytes over stored bytes. The old value's weight
// halves with every second since the last round: after 2 seconds w is 0.25, so an old 0.8 and a
// new rate of 0.4 give 0.2 + 0.3 = 0.5. The rate can pass 1, since a record counts again on each
// walk that reads it.
void VLKPMap::updateBenchmarks() {
    mapLock.lock();
    if (layerCount == 0) {
        mapLock.unlock();
        return;
    }
    int64_t now = System::currentTimeMillis();
    // Stays 0 in the first round, which makes the first rate the whole result.
    double w = 0.0;
    if (lastBenchmarkTime != 0) {
        int64_t dt = now - lastBenchmarkTime;
        if (dt < 0) {
            logError("VLKPMap::updateBenchmarks(): currentTimeMillis overflowed.");
            // The substitute gap still takes the pow branch below, where 0.5 to the 30th, about
            // 1e-9, leaves practically nothing of the old value.
            dt = 30000;
        } else if (dt > 3600000) {
            logError("VLKPMap::updateBenchmarks(): Either client was inactive for about an hour or we have a "
                     "corruption in currentTimeMillis.");
            dt = 30000;
        }
        w = dt > 30000 ? 0.0 : std::pow(0.5, dt * 0.001);
    }
    lastBenchmarkTime = now;
    for (int i = layerCount - 1; i >= 0; --i) {
        int64_t stored = getStoredBytes(i);
        // A layer with nothing stored counts as fully visited, which also avoids dividing by zero.
        double rate = stored == 0 ? 1.0 : static_cast<double>(visitedBytes[i]) / static_cast<double>(stored);
        benchmarks[i] = benchmarks[i] * w + rate * (1 - w);
        visitedBytes[i] = 0;
    }
    mapLock.unlock();
}

// Walks a record by the layer's layout and answers the bytes it uses, or -1 when it does not fit
// into length. Bytes left over behind the last field are accepted. A point record with a short and
// an int uses 12 + 2 + 4 = 18.
int VLKPMap::recordExtent(const VLKPLayer* layer, const unsigned char* record, int length) {
    const unsigned char* end = record + length;
    int64_t pos;
    if (layer->isPointLayer()) {
        pos = 12;
    } else {
        // Five ints take 20 bytes, and the first byte of the point count must be there before its
        // size can be told.
        if (length < 21)
            return -1;
        int countSize = compactIntLength(record[20]);
        // The extra byte is the format byte, which packedGeometrySize needs.
        if (length < 20 + countSize + 1)
            return -1;
        int n = readCompactInt(record, 20);
        pos = 20 + countSize;
        int geometry = packedGeometrySize(record[pos], n);
        if (geometry < 0)
            return -1;
        pos += geometry;
    }
    // Has to come before the fields: from here on pos never exceeds length, so a string prefix is
    // looked for inside the record only.
    if (pos > length)
        return -1;
    const MGenericDescriptor* d = layer->attributes;
    int fields = d ? d->size() : 0;
    for (int i = 0; i < fields; ++i) {
        int64_t size = fieldSize(d->getType(i), record + pos, end);
        if (size < 0 || pos + size > length)
            return -1;
        pos += size;
    }
    return static_cast<int>(pos);
}

// Builds a full record from a change and the object it changes. The change supplies everything up
// to its format byte and the steps; the base supplies the 8 bytes between format byte and steps,
// and all its attributes. The result is a block from mbaseMalloc that passes to the caller; null
// means the change was refused or has no base.
unsigned char* VLKPMap::mergeChange(VLKPLayer* layer, const unsigned char* change, int length, int& mergedLength) {
    // A change: id, box, count and format byte as a new record has them, then the steps only.
    int countSize = length >= 21 ? compactIntLength(change[20]) : 0;
    int formatAt = 20 + countSize;
    int n = length >= formatAt + 1 ? readCompactInt(change, 20) : 0;
    int64_t steps = n > 0 ? int64_t(packedStepSize(change[formatAt])) * (n - 1) : 0;
    // The length tests stand first so that the format byte is read only when it is there. A change
    // too short for its count got zeros above and ends here as well.
    if (length < 21 || length < formatAt + 1 || packedGeometrySize(change[formatAt], n) < 0 ||
        formatAt + 1 + steps > length) {
        logError("VLKPMap::updateLayer(): bad record skipped");
        return nullptr;
    }
    int id = readIntBE(change);
    int baseLength = 0;
    // A pending record goes before a stored one, so a second change to the same id within an
    // update builds on the first.
    const unsigned char* base = store->findPending(id, layer->index, baseLength);
    if (!base) {
        int offset;
        const unsigned char* block = store->findRecord(id, layer->index, offset, baseLength);
        base = block ? block + offset : nullptr;
    }
    if (!base) {
        logError(String("VLKPLayer: Base object for update not found ").append(id));
        return nullptr;
    }
    int baseGeometry = 20 + compactIntLength(base[20]);
    int baseAttributes = baseGeometry + packedGeometrySize(base[baseGeometry], readCompactInt(base, 20));
    // With a one-byte count formatAt is 21; three points with 2-byte steps and 6 bytes of base
    // attributes then make 21 + 1 + 8 + 4 + 6 = 40.
    int64_t size = formatAt + 1 + 8 + steps + (baseLength - baseAttributes);
    unsigned char* merged = static_cast<unsigned char*>(mbaseMalloc(static_cast<size_t>(size)));
    memcpy(merged, change, static_cast<size_t>(formatAt + 1));
    memcpy(merged + formatAt + 1, base + baseGeometry + 1, 8);
    memcpy(merged + formatAt + 9, change + formatAt + 1, static_cast<size_t>(steps));
    memcpy(merged + formatAt + 9 + steps, base + baseAttributes, static_cast<size_t>(baseLength - baseAttributes));
    mergedLength = static_cast<int>(size);
    return merged;
}

// Turns a list entry, a 4-byte length and the record behind it, into a checked copy with its final
// id, box and store key, or null when it is skipped. staging tells who holds the copy: true means
// the store's arena, which must not be freed singly, false a block from mbaseMalloc.
unsigned char* VLKPMap::prepareRecord(VLKPLayer* layer, const unsigned char* entry, bool changed, int& length,
                                      int& key, bool& staging) {
    int given = readIntBE(entry);
    const unsigned char* record = entry + 4;
    unsigned char* copy = nullptr;
    staging = false;
    if (given < 0) {
        logError("VLKPMap::updateLayer(): bad record length");
        return nullptr;
    }
    // Points have no geometry to merge, so a changed point comes as a whole record and takes the
    // plain path.
    if (changed && !layer->isPointLayer()) {
        copy = mergeChange(layer, record, given, length);
        if (!copy)
            return nullptr;
    } else if (recordExtent(layer, record, given) >= 0) {
        // The store's staging arena holds the copy until the commit; one that is refused stays there till then.
        copy = store->newStagingRecord(given);
        staging = true;
        memcpy(copy, record, static_cast<size_t>(given));
        length = given;
    }
    // A plain copy has been checked already; a merged record is checked as it came out.
    if (!copy || (changed && !layer->isPointLayer() && recordExtent(layer, copy, length) < 0)) {
        if (!staging)
            mbaseFree(copy);
        logError("VLKPMap::updateLayer(): bad record skipped");
        return nullptr;
    }
    if (layer->isPointLayer()) {
        // Unless the ids are fixed, the id in the entry is overwritten with a running number.
        // readHeader starts lastPointId at firstPointId, so the first point gets firstPointId + 1;
        // past INT_MAX the numbering resumes at firstPointId itself.
        if (!idsFixed) {
            int64_t next = int64_t(lastPointId) + 1;
            lastPointId = next > INT_MAX ? firstPointId : static_cast<int>(next);
            writeIntBE(copy, 0, lastPointId);
        }
        key = store->computeKey(readIntBE(copy + 4), readIntBE(copy + 8), 0, 0, layer->index);
    } else {
        int x, y, width, height;
        int geometry = 20 + compactIntLength(copy[20]);
        // The box is worked out from the coordinates and replaces the one that came with the
        // entry. Cursors test the box in the record without decoding the geometry, and the key is
        // computed from it, so the three have to agree.
        decodeLayerGeometry(copy + geometry, readCompactInt(copy, 20), x, y, width, height);
        writeIntBE(copy, 4, x);
        writeIntBE(copy, 8, y);
        writeIntBE(copy, 12, width);
        writeIntBE(copy, 16, height);
        key = store->computeKey(x, y, width, height, layer->index);
    }
    // -1 marks removed entries inside the store's blocks.
    if (readIntBE(copy) == -1) {
        if (!staging)
            mbaseFree(copy);
        logError("VLKPMap::updateLayer(): bad object id skipped");
        return nullptr;
    }
    return copy;
}

// storeLock is given back before the commit because commitLayer takes mapLock first; asking for
// mapLock while still holding storeLock would turn the order round and could deadlock with a
// thread that holds mapLock.
void VLKPMap::updateLayer(unsigned char** const* lists, int layer) {
    int counts[2] = {0, 0};
    // The store is read and staged under storeLock alone, so the pool cannot move under the copies.
    storeLock.lock();
    stageLayer(lists, layer, counts);
    storeLock.unlock();
    commitLayer(layer, counts);
}

// lists holds two null-terminated lists, whole records first and changes second; either may be
// null. Both are staged in that order, so a change can build on a record from the same update.
void VLKPMap::stageLayer(unsigned char** const* lists, int layer, int counts[2]) {
    VLKPLayer* target = layer >= 0 && layer < layerCount ? layers[layer] : nullptr;
    // The store takes room for the whole update at once instead of growing it step by step.
    int entries = 0;
    for (int pass = 0; pass < 2 && lists; ++pass)
        for (unsigned char** p = lists[pass]; p && *p; ++p)
            ++entries;
    if (target && store && store->isConfigured())
        store->reserve(entries);
    for (int pass = 0; pass < 2; ++pass) {
        if (!lists || !lists[pass])
            continue;
        for (unsigned char** p = lists[pass]; *p; ++p) {
            // Counted before any test: the listeners are told how many entries came, including
            // those skipped or without a usable layer or store.
            ++counts[pass];
            if (!target || !store || !store->isConfigured())
                continue;
            int length = 0, key = 0;
            bool staging = false;
            unsigned char* record = prepareRecord(target, *p, pass == 1, length, key, staging);
            // The two calls match how the record is held: putStaging for one already in the arena,
            // put for a separate block.
            if (record && staging)
                store->putStaging(layer, record, length, key);
            else if (record)
                store->put(layer, record, length, key);
        }
    }
}

// Commits under mapLock as well, since cursors walk the store under that lock. The listeners are
// called after both locks are released, so their work does not hold up other threads. They are
// called even when nothing was staged.
void VLKPMap::commitLayer(int layer, const int counts[2]) {
    mapLock.lock();
    storeLock.lock();
    if (store)
        store->commit();
    lastUpdatedLayer = layer;
    storeLock.unlock();
    mapLock.unlock();
    notifyListeners(0, 0, 0, layer, counts[0], counts[1]);
}

// Null flags clear every layer; otherwise a layer goes when its flag is set, and layers at or past
// count stay. Flags {1, 0} with count 2 on a map of four layers clear layer 0 only.
void VLKPMap::clearLayers(const unsigned char* flags, int count) {
    mapLock.lock();
    storeLock.lock();
    for (int i = 0; i < layerCount; ++i)
        if (!flags || (i < count && flags[i]))
            clearLayerData(i);
    ++generation;
    storeLock.unlock();
    mapLock.unlock();
    // Passes the flags pointer itself, not a copy, so the array must outlive its use by the
    // listeners.
    notifyListeners(1, reinterpret_cast<MWORD>(flags), 0, 0, 0, 0);
}

// Picks how many levels a layer's grid gets: cells shrink to a quarter of their side per level
// until they are no wider than the mean spacing of evenly spread objects. With bits 16, a width of
// 65536 and 10000 objects the spacing is 648; the sides run 16384, 4096, 1024, 256, so the depth
// is 4 if the limit allows it.
int VLKPMap::layerDepth(int rasterWidth, int bits, int objectCount) {
    int64_t size = int64_t(1) << bits;
    int spacing = static_cast<int>(rasterWidth / (std::sqrt(static_cast<double>(objectCount)) + 1.0));
    if (size <= spacing)
        return 0;
    // Keys keep 4 bits per level under the level number, and cells stay at least one raster unit wide.
    int limit = bits / 2 < ObjectStore::MAX_DEPTH ? bits / 2 : ObjectStore::MAX_DEPTH;
    int k = 1;
    while (k < limit && spacing < (size >> (2 * k)))
        ++k;
    // With fewer than 2 bits the limit is 0 while k starts at 1; the result is then 0.
    return k > limit ? limit : k;
}

// The layers must have been read before, as the configuration depends on their object counts and
// types. Whatever the old store held is lost.
void VLKPMap::createStore() {
    storeLock.lock();
    delete store;
    store = new ObjectStore(pool);
    configureStore();
    storeLock.unlock();
}

void VLKPMap::configureStore() {
    storeLock.lock();
    int side = rasterWidth > rasterHeight ? rasterWidth : rasterHeight;
    int bits = 0;
    // Finds the smallest power of two that covers the longer side: 5000 needs 13 bits, as 4096 is
    // too small and 8192 enough.
    while (bits < 31 && (int64_t(1) << bits) < side)
        ++bits;
    int* depths = new int[layerCount > 0 ? layerCount : 1];
    int maxDepth = 0;
    for (int i = 0; i < layerCount; ++i) {
        depths[i] = layerDepth(rasterWidth, bits, layers[i]->objectCount);
        if (depths[i] > maxDepth)
            maxDepth = depths[i];
    }
    store->configure(bits, 2, maxDepth, layerCount, depths);
    delete[] depths;
    markPointLayers();
    storeLock.unlock();
}

void VLKPMap::markPointLayers() {
    for (int i = 0; i < layerCount; ++i)
        store->setPointLayer(i, layers[i]->isPointLayer());
}

// Returns the map to its state without layers and store. Layer pointers and objects obtained
// earlier must not be used afterwards, because the layers are deleted and the pool's memory is
// given up.
void VLKPMap::clear() {
    mapLock.lock();
    storeLock.lock();
    for (int i = 0; i < layerCount; ++i)
        delete layers[i];
    delete[] layers;
    layers = nullptr;
    layerCount = 0;
    // Goes before pool->freeAll, since the store was built over that pool.
    delete store;
    store = nullptr;
    delete[] visitedBytes;
    visitedBytes = nullptr;
    delete[] benchmarks;
    benchmarks = nullptr;
    headerStrings.removeAllElements(true);
    pool->freeAll();
    storeLock.unlock();
    mapLock.unlock();
}

// Expects a map just emptied by clear: it appends to headerStrings and sets layers without freeing
// what was there. Runs of reads share one check of err, made before their values are used.
void VLKPMap::readHeader(DataIO* stream, Exception*& err) {
    stream->readString(name, err);
    int strings = stream->readShort(err);
    if (err)
        return;
    if (strings < 0) {
        err = new IOException("bad map header");
        return;
    }
    for (int i = 0; i < strings && !err; ++i) {
        String* s = new String;
        stream->readString(*s, err);
        headerStrings.addElement(s);
    }
    stream->readString(headerText, err);
    headerValue = stream->readDouble(err);
    rasterWidth = stream->readInt(err);
    rasterHeight = stream->readInt(err);
    firstPointId = stream->readInt(err);
    originX = stream->readDouble(err);
    originY = stream->readDouble(err);
    scaleX = stream->readDouble(err);
    scaleY = stream->readDouble(err);
    int count = stream->readShort(err);
    if (err)
        return;
    bool rasterOk = rasterWidth > 0 && rasterWidth <= MAX_RASTER_SIDE && rasterHeight > 0 &&
                    rasterHeight <= MAX_RASTER_SIDE;
    // Both scales are divisors in worldToX and worldToY, so zero is refused along with infinities
    // and NaN.
    bool scalesOk = std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX != 0.0 && scaleY != 0.0;
    if (!rasterOk || !scalesOk || count < 0) {
        err = new IOException("bad map header");
        return;
    }
    layers = new VLKPLayer*[count > 0 ? count : 1];
    int64_t first = 0;
    for (int i = 0; i < count && !err; ++i) {
        VLKPLayer* layer = new VLKPLayer;
        layer->map = this;
        layer->index = i;
        // The sum of the counts before it: layers of 10, 5 and 7 objects start at 0, 10 and 15.
        // The total is kept in 64 bits and refused past INT_MAX, so this cast loses nothing.
        layer->firstObject = static_cast<int>(first);
        layers[i] = layer;
        // Raised before the layer is read, so that clear also deletes a layer whose reading
        // failed.
        layerCount = i + 1;
        layer->read(stream, err);
        first += layer->objectCount;
        if (!err && first > INT_MAX)
            err = new IOException("bad map header");
    }
    lastPointId = firstPointId;
    // Reached after a failed layer too, which keeps both arrays as long as layerCount; the
    // parentheses set every entry to zero.
    benchmarks = new double[layerCount > 0 ? layerCount : 1]();
    visitedBytes = new int[layerCount > 0 ? layerCount : 1]();
}

// A flag of 0 means that no header follows, and the present layers and store are kept. Otherwise
// the map is emptied first and gets a store only if the whole header was read; after a failure it
// stays without one, and updates are counted but not stored.
void VLKPMap::readMapInfo(DataIO* stream, Exception*& err) {
    mapLock.lock();
    storeLock.lock();
    int flag = stream->readUnsignedByte(err);
    infoValue = stream->readInt(err);
    mapId = stream->readShort(err);
    stream->readString(infoText, err);
    if (!err) {
        noHeader = flag == 0;
        if (flag != 0) {
            clear();
            readHeader(stream, err);
            generation = 0;
            lastUpdatedLayer = -1;
            if (!err)
                createStore();
        }
    }
    // This descriptor and its record follow with or without a header. They are read to move the
    // stream past them, and their values are dropped.
    if (!err) {
        MGenericDescriptor* descriptor = new MGenericDescriptor;
        descriptor->read(stream, err);
        MGeneric record(descriptor, nullptr, 0);
        if (!err)
            record.read(stream, nullptr, err);
    }
    if (!err)
        infoRead = true;
    storeLock.unlock();
    mapLock.unlock();
}

// Places both points on an ellipsoid in Earth-centred coordinates and answers the straight line
// between them, in the unit of the radius 6378137.0. The line cuts through the body, so over long
// distances it is shorter than the way along the surface.
double VLKPMap::getDistance(int x1, int y1, int x2, int y2) {
    // A world value of 10800 comes out as pi, a half turn, so world units are taken as minutes of
    // arc.
    const double toRadians = 3.1415927410125732 * 9.25925925925926e-5;
    const double e2 = 0.006694321938072989;
    double p[2][3];
    int xs[2] = {x1, x2}, ys[2] = {y1, y2};
    for (int i = 0; i < 2; ++i) {
        double lon = xToWorld(xs[i]) * toRadians;
        double lat = yToWorld(ys[i]) * toRadians;
        double s = std::sin(lat);
        double n = 6378137.0 / std::sqrt(1 - e2 * s * s);
        p[i][0] = n * std::cos(lat) * std::cos(lon);
        p[i][1] = n * std::cos(lat) * std::sin(lon);
        // The factor is 1 - e2, which flattens the body along its axis.
        p[i][2] = n * 0.993305678061927 * s;
    }
    double dx = p[0][0] - p[1][0], dy = p[0][1] - p[1][1], dz = p[0][2] - p[1][2];
    return std::sqrt(dz * dz + dy * dy + dx * dx);
}

bool VLKPMap::contains(double wx, double wy) {
    int x = worldToX(wx), y = worldToY(wy);
    // The far sides are outside: a point exactly at originY lands on row rasterHeight and is
    // refused. NaN and values beyond the int range fail too, because toRaster turns them into the
    // ends of that range.
    return x >= 0 && x < rasterWidth && y >= 0 && y < rasterHeight;
}

// A negative layer asks for the total; a layer the store does not have, or a missing store, gives
// 0.
int64_t VLKPMap::getStoredBytes(int layer) {
    storeLock.lock();
    int64_t bytes = 0;
    if (store)
        bytes = layer < 0 ? store->getTotalBytes() : (layer < store->getLayerCount() ? store->getStoredBytes(layer) : 0);
    storeLock.unlock();
    return bytes;
}

int64_t VLKPMap::getPoolSize(int64_t* freeBytes) {
    storeLock.lock();
    intptr_t free = 0;
    int64_t size = pool->getSize(&free);
    storeLock.unlock();
    if (freeBytes)
        *freeBytes = free;
    return size;
}

void VLKPMap::setPoolChunkSize(int bytes) {
    storeLock.lock();
    pool->setChunkSize(bytes);
    poolChunkSize = static_cast<int>(MemoryManager::roundUp(bytes));
    storeLock.unlock();
}

// Does nothing while a thread runs that was not asked to stop, so there is at most one trimming
// thread at work for the map.
void VLKPMap::startGC() {
    if (gcThread) {
        if (!gcThread->isStopRequested())
            return;
        // A thread that asked for its end is only on its way out; one held up there stays where it is (not freed
        // under it), and trimming waits for a later start.
        if (!gcThread->join(GC_END_WAIT_MS)) {
            logError(String(u"VLKPMap: the trimming thread did not end; none started"));
            return;
        }
        delete gcThread;
        gcThread = nullptr;
    }
    gcThread = new MapObjectGCThread(this);
    gcThread->start();
}

// Looks the record up and decodes it under one hold of storeLock, so the block cannot move in
// between. The object goes on pointing into that block after the lock is released.
bool VLKPMap::loadObject(VLKPLayer* layer, VLKObject* object, int id) {
    storeLock.lock();
    int offset = 0, length = 0;
    const unsigned char* block = store ? store->findRecord(id, layer->index, offset, length) : nullptr;
    if (block)
        decodeRecord(layer, object, block, offset);
    storeLock.unlock();
    return block != nullptr;
}

// The number serves twice: it picks the layer by firstObject and is then looked up as the id
// there. With starts 0, 10 and 15, number 12 belongs to the second layer. The object returned
// belongs to the caller.
VLKObject* VLKPMap::getObject(int number) {
    VLKPLayer* found = nullptr;
    for (int i = 0; i < layerCount; ++i)
        if (layers[i]->firstObject <= number && (!found || layers[i]->firstObject >= found->firstObject))
            found = layers[i];
    if (!found)
        return nullptr;
    VLKObject* object = new VLKObject;
    if (loadObject(found, object, number))
        return object;
    delete object;
    return nullptr;
}

namespace {

// The start of attribute i of object when its type is wanted (or any type 1 to 4 when wanted is 0), else null
// after the log line.
const unsigned char* fieldOf(const VLKObject* object, int i, const MGenericDescriptor* d, int wanted) {
    // A missing descriptor, a missing record and an index out of range all become type -1, which
    // the test below refuses like a wrong type.
    int type = d && object->data && i >= 0 && i < d->size() ? d->getType(i) : -1;
    bool ok = wanted ? type == wanted : type >= MGenericDescriptor::BYTE && type <= MGenericDescriptor::INT;
    if (!ok) {
        logError("IllegalArgumentException");
        return nullptr;
    }
    const unsigned char* p = object->data + object->attributeOffset();
    // Strings make the positions differ from record to record, so the fields before i are stepped
    // over one by one. After a byte and a 5-byte text with a one-byte length, field 2 starts 1 + 6
    // = 7 bytes in. The end given here serves only the reading of a length prefix.
    for (int f = 0; f < i; ++f)
        p += fieldSize(d->getType(f), p, p + 8 + 4);
    return p;
}

}  // namespace

int VLKPMap::readIntField(const VLKObject* object, int i, const MGenericDescriptor* descriptor) {
    const unsigned char* p = fieldOf(object, i, descriptor, 0);
    if (!p)
        return 0;
    switch (descriptor->getType(i)) {
    case MGenericDescriptor::BYTE:
        return static_cast<signed char>(p[0]);
    case MGenericDescriptor::UBYTE:
        return p[0];
    case MGenericDescriptor::SHORT:
        // The cast brings the sign back: bytes FF FE give -2, not 65534.
        return static_cast<int16_t>((p[0] << 8) | p[1]);
    default:
        return readIntBE(p);
    }
}

double VLKPMap::readDoubleField(const VLKObject* object, int i, const MGenericDescriptor* descriptor) {
    const unsigned char* p = fieldOf(object, i, descriptor, MGenericDescriptor::DOUBLE);
    if (!p)
        return 0.0;
    // Each half goes through uint32_t first; a low half with its top bit set would otherwise
    // spread its sign over the high half.
    uint64_t bits = (uint64_t(uint32_t(readIntBE(p))) << 32) | uint32_t(readIntBE(p + 4));
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

void VLKPMap::readStringField(const VLKObject* object, int i, const MGenericDescriptor* descriptor, String& out) {
    int length = 0;
    const unsigned char* p = stringFieldBytes(object, i, descriptor, length);
    if (!p) {
        out.clear();
        return;
    }
    out.fromUTF8(p, length);
}

// The pointer leads into the record itself, with no terminator to rely on: use length. An empty
// text gives a pointer and length 0, while null means the field was refused.
const unsigned char* VLKPMap::stringFieldBytes(const VLKObject* object, int i, const MGenericDescriptor* descriptor,
                                               int& length) {
    length = 0;
    const unsigned char* p = fieldOf(object, i, descriptor, MGenericDescriptor::STRING);
    if (!p)
        return nullptr;
    length = readCompactInt(p, 0);
    return p + compactIntLength(p[0]);
}

// Counts the edges that a ray from the point toward larger x crosses; an odd number means inside.
// For the square from 0,0 to 10,10 and the point 5,5 only the edge at x 10 counts, so the answer
// is true.
bool pointInPolygon(const int* xs, const int* ys, int n, int px, int py) {
    bool inside = false;
    for (int i = 0; i < n; ++i) {
        // Joins the last point to the first, so the outline need not repeat its start; if it does,
        // the extra edge has no height and is skipped.
        int j = (i + 1) % n;
        if (ys[i] == ys[j])
            continue;
        int64_t a = int64_t(py) - ys[i];
        // A corner level with the point must not count twice where the outline passes through it.
        // This shift and the one on b leave it to the edge whose other end has the smaller y: at
        // row 10, going from y 0 over 10 to 20 counts once, while a peak 0, 10, 0 counts twice and
        // cancels out.
        if (ys[i] == py)
            a -= 1;
        int64_t b = int64_t(ys[j]) - ys[i];
        if (ys[j] == py)
            b += 1;
        bool between = (a >= 0 && b >= 0 && a <= b) || (a < 0 && b < 0 && b <= a);
        // An edge across the whole int range makes the product need more than 64 bits.
        if (between && b != 0 && (__int128(a) * (int64_t(xs[j]) - xs[i])) / b > int64_t(px) - xs[i])
            inside = !inside;
    }
    return inside;
}
