// A map whose objects live in a persistent object store on the device, so it can be shown again after a restart.
#include "mapengine/PersistentPMap.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "mapengine/PersistentObjectStore.h"
#include "mapengine/StoreDataIO.h"
#include "mapengine/StoreFileSet.h"
#include "mbase/MemoryManager.h"
#include "mapengine/VLKPLayer.h"
#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/Memory.h"
#include "mbase/System.h"
#include "protocol/FieldCodecs.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

constexpr int LOG_ERROR = 4;

void logError(const String& text) { Log::getLog()->log(text, LOG_ERROR); }

}  // namespace

PersistentPMap::PersistentPMap() {
    idsFixed = true;
    countAllRecords = true;
}

// Takes mapLock before storeLock, the order kept throughout: commitLock, then mapLock, then
// storeLock. A method that needs fewer locks leaves some out but never reverses them.
PersistentPMap::~PersistentPMap() {
    mapLock.lock();
    storeLock.lock();
    retireStore();
    delete[] storedBenchmarks;
    storedBenchmarks = nullptr;
    storeLock.unlock();
    mapLock.unlock();
}

PersistentPMap* PersistentPMap::create() { return new PersistentPMap; }

bool PersistentPMap::instanceof(int classId) const {
    return classId == OID_PERSISTENTPMAP || VLKPMap::instanceof(classId);
}

PersistentObjectStore* PersistentPMap::getStore() const { return static_cast<PersistentObjectStore*>(store); }

// Detaches the current store from the map; the caller holds storeLock. The listener goes before
// the delete because the store's destructor still saves, and that save must not call back into the
// map.
void PersistentPMap::retireStore() {
    PersistentObjectStore* s = getStore();
    store = nullptr;
    if (!s)
        return;
    s->setListener(this, false);
    // commit() works on this store without storeLock while the log is written. The store is then
    // only marked here, and commit() deletes it at its end.
    if (s == committing)
        retireCommitting = true;
    else
        delete s;
}

// Replaces the current store with an unopened one that shares the map's pool. Resetting
// savedGeneration forgets which generation the previous store had saved, so the new store does not
// pass for up to date.
PersistentObjectStore* PersistentPMap::newStore(const String& name) {
    retireStore();
    PersistentObjectStore* s = new PersistentObjectStore(pool);
    s->setListener(this, true);
    store = s;
    storeName = name;
    savedGeneration = NO_GENERATION;
    return s;
}

bool PersistentPMap::createStore(const String& name) {
    // Called under storeLock (a map description with a header): commitLock, taken before storeLock, cannot be
    // taken here. A commit running on the old store keeps it until the commit ends.
    storeLock.lock();
    PersistentObjectStore* s = newStore(name);
    // A failed delete is recorded in the new store rather than just returned, so getStoreError()
    // can tell the reason later. The failed store stays installed and the other methods skip it.
    if (!StoreFileSet::deleteFiles(name))
        s->fail(new IOException(String("Cannot delete ") + name));
    else
        s->openFiles(name, 3, true);
    bool ok = !s->hasError();
    storeLock.unlock();
    return ok;
}

// The steps depend on each other: the tree needs open files, and createFromFile() compares the
// header with the tree's layer count. After a failure the store stays in place with its error.
bool PersistentPMap::openStore(const String& name) {
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = newStore(name);
    bool ok = s->openFiles(name, 3, false) && s->openTree() && createFromFile();
    storeLock.unlock();
    mapLock.unlock();
    return ok;
}

// Called under storeLock. After an error the last known sizes are kept, since the store has closed
// its files.
void PersistentPMap::refreshSize() {
    PersistentObjectStore* s = getStore();
    if (s && !s->hasError())
        storeSize = s->size(&storeFreeBytes);
}

// Restores the map's own fields from the two records behind map roots 0 (info) and 1 (header).
// Both locks may already be held by the caller, as in openStore(), so they have to be re-entrant.
// Fields set from the info record are not undone when the header then fails.
bool PersistentPMap::createFromFile() {
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    bool ok = s && !s->hasError();
    int length = 0;
    unsigned char* info = nullptr;
    if (ok && s->getMapRoot(0) == 0) {
        s->fail(new IOException(String("File corrupt @ 0")));
        ok = false;
    }
    if (ok)
        info = s->readDataRecordCopy(s->getMapRoot(0), &length);
    ok = ok && info;
    // The record is 20 fixed bytes followed by the text, whose length stands at byte 16. A record
    // of 25 bytes must therefore hold 5 there; the length is tested first so that this read stays
    // inside the record.
    if (ok && (length < 20 || readIntBE(info + 16) != length - 20)) {
        s->fail(new IOException(String("File corrupt @ ") + s->getMapRoot(0)));
        ok = false;
    }
    if (ok) {
        infoText = decodeInfoText(info + 20, length - 20);
        if (infoText.length() > 0) {
            // The casts to uint32_t matter: a low half with its top bit set would otherwise be
            // sign-extended and overwrite the high half with ones.
            uint64_t bits = (uint64_t(uint32_t(readIntBE(info))) << 32) | uint32_t(readIntBE(info + 4));
            std::memcpy(&headerValue, &bits, sizeof headerValue);
            generation = readIntBE(info + 8);
            lastUpdatedLayer = static_cast<int16_t>(readIntBE(info + 12));
            savedGeneration = generation;
        }
        refreshSize();
    }
    delete[] info;
    unsigned char* header = ok ? s->readDataRecordCopy(s->getMapRoot(1), &length) : nullptr;
    ok = ok && header;
    if (ok) {
        DataInputStream in(new ByteArrayInputStream(header, length, false), true);
        StoreDataIO io(&in, nullptr);
        Exception* err = nullptr;
        readHeader(&io, err);
        if (err) {
            logError(String("VLKPMap::createFromFile(): error readHeader"));
            s->fail(err);
            ok = false;
        } else if (layerCount != s->getLayerCount()) {
            // Every layer of the map needs its place in the tree: objects for one without would be staged there.
            s->fail(new IOException(String("File corrupt @ ") + s->getMapRoot(1)));
            ok = false;
        }
    }
    delete[] header;
    // Only now do the fields match the files, so headerDirty is cleared and the next save need not
    // write the header again.
    if (ok) {
        markPointLayers();
        headerDirty = false;
        infoRead = true;
    }
    storeLock.unlock();
    mapLock.unlock();
    return ok;
}

// Runs in phases: storeLock is held while the tree is saved and while the log is applied, and
// released while the log is written and cleared. commitLock spans all of them, so two commits
// cannot interleave. Without layers there is no configured tree to save.
void PersistentPMap::commit() {
    commitLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    if (!s || s->hasError() || layerCount == 0) {
        storeLock.unlock();
        commitLock.unlock();
        return;
    }
    // Set under storeLock before the first gap without it; from here on retireStore() leaves this
    // store alive for the steps below.
    committing = s;
    bool go = s->saveTree() && s->prepareCommit();
    storeLock.unlock();
    // Drawing and loading go on while the log is written and emptied.
    if (go && s->writeLog()) {
        storeLock.lock();
        bool applied = s->applyCommit();
        storeLock.unlock();
        if (applied)
            s->clearLog();
    }
    storeLock.lock();
    // The log steps run without storeLock and can only note an error. Closing the files and
    // telling the listeners is done here, with the lock held again.
    s->settleError();
    committing = nullptr;
    // The map dropped this store during the commit. The store is deleted before the retired pool,
    // because its nodes live in that pool.
    if (retireCommitting) {
        retireCommitting = false;
        delete s;
        delete retiredPool;
        retiredPool = nullptr;
    } else {
        refreshSize();
    }
    storeLock.unlock();
    commitLock.unlock();
}

// A negative layer asks for the total of all layers. The result is 0 without a store, without
// layers or for a layer the store does not have.
int64_t PersistentPMap::getStoredBytes(int layer) {
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    int64_t bytes = 0;
    if (s && layerCount > 0)
        bytes = layer < 0 ? s->getStoredTotal() : s->getStoredLayer(layer);
    storeLock.unlock();
    return bytes;
}

// commitLock comes first although commit() takes it itself: taking it only there, after mapLock
// and storeLock, would reverse the lock order.
void PersistentPMap::compact(int budget) {
    commitLock.lock();
    mapLock.lock();
    storeLock.lock();
    // The locks are re-entrant, so the unlocks inside commit() do not release storeLock here. The
    // whole commit, log writing included, runs with the map locked.
    commit();
    PersistentObjectStore* s = getStore();
    if (s && !s->hasError() && layerCount > 0 && s->compact(budget))
        refreshSize();
    storeLock.unlock();
    mapLock.unlock();
    commitLock.unlock();
}

// Loading and unloading change the tree that drawing reads under mapLock alone: both locks are taken.
void PersistentPMap::clearCache(int layer) {
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    if (s && !s->hasError() && layerCount > 0) {
        if (layer < 0)
            s->clearAll();
        else
            s->clearLayer(layer);
    }
    storeLock.unlock();
    mapLock.unlock();
}

// Only queues the area, which leaves the tree as it is, so storeLock is enough. The cells are read
// when loadQueued() runs under both locks.
void PersistentPMap::queueArea(int x, int y, int width, int height, const int* pairs, int count) {
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    // A failed store loads nothing more: what it queued would stay until the map goes.
    if (s && !s->hasError())
        s->queueAreaLookup(x, y, width, height, pairs, count);
    storeLock.unlock();
}

void PersistentPMap::loadQueued() {
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    if (s && !s->hasError())
        s->loadQueued();
    storeLock.unlock();
    mapLock.unlock();
}

// The exception belongs to the store: the caller must not delete it, nor use it after the store
// has been replaced.
Exception* PersistentPMap::getStoreError() {
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    Exception* e = s ? s->getError() : nullptr;
    storeLock.unlock();
    return e;
}

// Unlike clearCache(), this deletes the stored objects themselves. A negative layer means all
// layers, and the files change with the next commit.
void PersistentPMap::clearLayerData(int layer) {
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    if (s && !s->hasError() && layerCount > 0) {
        if (layer < 0)
            s->deleteAll();
        else
            s->deleteLayer(layer);
    }
    storeLock.unlock();
    mapLock.unlock();
}

// Keeps for each layer a smoothed ratio of bytes visited to bytes stored, beside the base's own
// benchmarks.
void PersistentPMap::updateBenchmarks() {
    mapLock.lock();
    if (layerCount == 0 || !storedBenchmarks) {
        mapLock.unlock();
        VLKPMap::updateBenchmarks();
        return;
    }
    // The counters and the previous time are copied before the base's pass, so that the loop below
    // works with the values from before it.
    std::vector<int> visited(visitedBytes, visitedBytes + layerCount);
    int64_t previous = lastBenchmarkTime;
    VLKPMap::updateBenchmarks();
    // The same weight as the base's pass, from the same times (its messages are logged once, there).
    double w = 0.0;
    if (previous != 0) {
        int64_t dt = lastBenchmarkTime - previous;
        if (dt < 0 || dt > 3600000)
            dt = 30000;
        // The old value loses half its weight each second: dt = 1000 gives 0.5, dt = 3000 gives
        // 0.125. Beyond 30 seconds, or on the first pass, the new rate replaces it entirely. A
        // clock that went backwards or jumped over an hour counts as 30 seconds.
        w = dt > 30000 ? 0.0 : std::pow(0.5, dt * 0.001);
    }
    for (int i = 0; i < layerCount; ++i) {
        int64_t bytes = getStoredBytes(i);
        // A layer with nothing stored counts as 1.0, which also avoids dividing by zero. With 500
        // bytes visited of 2000 stored the rate is 0.25.
        double rate = bytes == 0 ? 1.0 : static_cast<double>(visited[i]) / static_cast<double>(bytes);
        storedBenchmarks[i] = storedBenchmarks[i] * w + rate * (1 - w);
    }
    mapLock.unlock();
}

void PersistentPMap::updateLayer(unsigned char** const* lists, int layer) {
    // Waits for a long holder of storeLock before mapLock is taken, so that drawing is not held up
    // meanwhile. Another thread may still get in between, so this shortens the wait under mapLock
    // but does not rule it out.
    storeLock.lock();
    storeLock.unlock();
    mapLock.lock();
    storeLock.lock();
    PersistentObjectStore* s = getStore();
    bool ok = s && !s->hasError();
    if (ok) {
        // Changes merge with the stored versions: those must be in memory.
        if (lists && lists[1]) {
            // The list ends with a null pointer. Each record starts with its length, followed by
            // the id; one shorter than 4 bytes has no id to look up.
            for (unsigned char** p = lists[1]; *p; ++p)
                if (readIntBE(*p) >= 4)
                    s->queueIdLookup(readIntBE(*p + 4), layer);
        }
        s->loadQueued();
        ok = !s->hasError();
    }
    mapLock.unlock();
    // storeLock stays from the loading to the merge, so that emptying the cache cannot unload the stored versions
    // in between; the staging needs no mapLock.
    int counts[2] = {0, 0};
    if (ok)
        stageLayer(lists, layer, counts);
    storeLock.unlock();
    // The commit takes both locks itself and tells the listeners without them (they may take the locks).
    if (ok)
        commitLayer(layer, counts);
}

void PersistentPMap::clearLayers(const unsigned char* flags, int count) {
    // The same wait as in updateLayer(), before the base starts its work.
    storeLock.lock();
    storeLock.unlock();
    VLKPMap::clearLayers(flags, count);
}

// Creates fresh files under storeName and lays out the tree from the raster size and the layers'
// object counts.
void PersistentPMap::createStore() {
    storeLock.lock();
    createStore(storeName);
    PersistentObjectStore* s = getStore();
    int side = rasterWidth > rasterHeight ? rasterWidth : rasterHeight;
    int bits = 0;
    // Finds the smallest power of two that covers the longer side: 1000 and 1024 give 10 bits,
    // 1025 gives 11. The shift is done in 64 bits so that the comparison cannot overflow.
    while (bits < 31 && (int64_t(1) << bits) < side)
        ++bits;
    std::vector<int> depths(static_cast<size_t>(layerCount) + 1, 0);
    int maxDepth = 0;
    for (int i = 0; i < layerCount; ++i) {
        depths[i] = layerDepth(rasterWidth, bits, layers[i]->objectCount);
        maxDepth = depths[i] > maxDepth ? depths[i] : maxDepth;
    }
    if (!s->hasError() && s->configure(bits, 2, maxDepth, layerCount, depths.data()))
        markPointLayers();
    if (!s->hasError()) {
        refreshSize();
        // The fresh files hold no header record yet; this makes the next save write one.
        headerDirty = true;
    }
    storeLock.unlock();
}

void PersistentPMap::clear() {
    mapLock.lock();
    storeLock.lock();
    retireStore();
    // A commit still holds the retired store, whose nodes live in the pool: the pool goes with that store when the
    // commit ends, and the map goes on with a fresh one.
    if (retireCommitting && !retiredPool) {
        // Only the first clear during a commit swaps the pool. A second one finds retiredPool set
        // and keeps it, as that is the pool the committing store still uses.
        retiredPool = pool;
        pool = new MemoryManager(4096);
        pool->setChunkSize(poolChunkSize);
    }
    VLKPMap::clear();
    delete[] storedBenchmarks;
    storedBenchmarks = nullptr;
    storeLock.unlock();
    mapLock.unlock();
}

// The array is sized after the base has read the new layerCount, and starts with zeros.
void PersistentPMap::readHeader(DataIO* stream, Exception*& err) {
    VLKPMap::readHeader(stream, err);
    delete[] storedBenchmarks;
    storedBenchmarks = new double[layerCount > 0 ? layerCount : 1]();
}

// Called by the store from within its own operations. Messages from anything but the current store
// are ignored.
int PersistentPMap::notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD, MWORD) {
    PersistentObjectStore* s = getStore();
    if (!s || source != static_cast<ListenerSupport*>(s))
        return 0;
    switch (w1) {
    case 1: {
        Exception* e = reinterpret_cast<Exception*>(w2);
        logError(String("Exception: ") + e->getMessage());
        notifyListeners(2, w2, 0, 0, 0, 0);
        return 0;
    }
    case 2:
        if (w2) {
            headerDirty = true;
            savedGeneration = NO_GENERATION;
        }
        // Neither record has changed, so the answer 0 tells the store that the owner's records
        // stay as they are. Otherwise the outdated records are removed now and written anew on
        // code 3.
        if (savedGeneration == generation && !headerDirty)
            return 0;
        // Offset 0 is no record: a store that never had one has nothing to remove.
        if (savedGeneration != generation && s->getMapRoot(0))
            s->removeDataRecord(s->getMapRoot(0));
        if (headerDirty && s->getMapRoot(1))
            s->removeDataRecord(s->getMapRoot(1));
        return s->hasError() ? 0 : 1;
    // The tree's records are written by now. Both writers reset their mark on success, so a
    // following save without changes has nothing to do here.
    case 3:
        if (savedGeneration != generation)
            writeMapInfo();
        if (headerDirty)
            writeMapHeader();
        return 0;
    case 4:
        return cellFitsLayer(static_cast<int>(w2), reinterpret_cast<const unsigned char*>(w3), static_cast<int>(w4))
                   ? 0
                   : 1;
    default:
        return 0;
    }
}

// Walks the entries of a cell, each a 4-byte length n followed by n bytes. Entries of 10 and 6
// bytes start at 0 and 14 and end at 24. The first one whose extent comes out negative rejects the
// cell; an empty cell passes.
bool PersistentPMap::cellFitsLayer(int layer, const unsigned char* cell, int length) const {
    // Layers the map does not have are never decoded.
    if (layer < 0 || layer >= layerCount)
        return true;
    // The store has checked that the entries' lengths add up to the cell's.
    for (int pos = 0; pos < length;) {
        int n = readIntBE(cell + pos);
        if (recordExtent(layers[layer], cell + pos + 4, n) < 0)
            return false;
        pos += 4 + n;
    }
    return true;
}

// Writes the layout createFromFile() reads: headerValue in bytes 0 to 7, generation at 8,
// lastUpdatedLayer at 12, text length at 16, text from 20. All numbers are big-endian, and both
// methods must change together.
void PersistentPMap::writeMapInfo() {
    PersistentObjectStore* s = getStore();
    unsigned char* text = nullptr;
    int n = 0;
    encodeInfoText(infoText, text, n);
    std::vector<unsigned char> bytes(20 + static_cast<size_t>(n));
    uint64_t bits;
    std::memcpy(&bits, &headerValue, sizeof bits);
    writeIntBE(bytes.data(), 0, static_cast<int>(bits >> 32));
    writeIntBE(bytes.data(), 4, static_cast<int>(bits & 0xFFFFFFFFu));
    writeIntBE(bytes.data(), 8, generation);
    writeIntBE(bytes.data(), 12, static_cast<int16_t>(lastUpdatedLayer));
    writeIntBE(bytes.data(), 16, n);
    if (n > 0)
        std::memcpy(bytes.data() + 20, text, static_cast<size_t>(n));
    delete[] text;
    int offset = s->writeDataRecord(bytes.data(), static_cast<int>(bytes.size()));
    if (s->hasError())
        return;
    // The root moves only after the record was written without error. On failure savedGeneration
    // stays behind too, so the info still counts as unsaved.
    s->setMapRoot(0, offset);
    savedGeneration = generation;
}

// The fields carry no tags, so their order and widths must match what readHeader() expects.
void PersistentPMap::writeMapHeader() {
    PersistentObjectStore* s = getStore();
    ByteArrayOutputStream* sink = new ByteArrayOutputStream(256);
    DataOutputStream out(sink, true);
    StoreDataIO io(nullptr, &out);
    Exception* err = nullptr;
    io.writeString(name, err);
    io.writeShort(headerStrings.size(), err);
    for (int i = 0; i < headerStrings.size() && !err; ++i)
        io.writeString(*static_cast<String*>(headerStrings.elementAt(i)), err);
    io.writeString(headerText, err);
    io.writeDouble(headerValue, err);
    io.writeInt(rasterWidth, err);
    io.writeInt(rasterHeight, err);
    io.writeInt(firstPointId, err);
    io.writeDouble(originX, err);
    io.writeDouble(originY, err);
    io.writeDouble(scaleX, err);
    io.writeDouble(scaleY, err);
    io.writeShort(layerCount, err);
    // Stands in where a layer has no record descriptor or no attributes, so that a descriptor is
    // found at each of these places when reading.
    MGenericDescriptor none;
    for (int i = 0; i < layerCount && !err; ++i) {
        VLKPLayer* layer = layers[i];
        io.writeString(layer->name, err);
        io.writeInt(layer->objectCount, err);
        io.writeByte(layer->type, err);
        MGenericDescriptor* own = layer->record ? layer->record->getDescriptor() : nullptr;
        (own ? own : &none)->write(&io, err);
        if (layer->record && !err)
            layer->record->write(&io, err);
        (layer->attributes ? layer->attributes : &none)->write(&io, err);
    }
    // Anything the stream still buffers must reach sink before its buffer and size are used below.
    if (!err)
        out.flush(err);
    if (err) {
        s->fail(err);
        return;
    }
    int offset = s->writeDataRecord(sink->getBuffer(), sink->size());
    if (s->hasError())
        return;
    s->setMapRoot(1, offset);
    headerDirty = false;
}

// Encodes the text as UTF-8 into a new array the caller must delete[]; it has no terminator, only
// the length.
void PersistentPMap::encodeInfoText(const String& text, unsigned char*& bytes, int& length) {
    std::vector<unsigned char> out;
    for (int i = 0; i < text.length(); ++i) {
        uint32_t c = text.charAt(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.length() && text.charAt(i + 1) >= 0xDC00 &&
            text.charAt(i + 1) < 0xE000) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written below as F0 9F 98 80. A surrogate without its partner becomes a
            // question mark.
            c = 0x10000 + ((c - 0xD800) << 10) + (text.charAt(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = '?';
        }
        if (c < 0x80) {
            out.push_back(static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<unsigned char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 63)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<unsigned char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 63)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 63)));
        } else {
            out.push_back(static_cast<unsigned char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 12) & 63)));
            out.push_back(static_cast<unsigned char>(0x80 | ((c >> 6) & 63)));
            out.push_back(static_cast<unsigned char>(0x80 | (c & 63)));
        }
    }
    length = static_cast<int>(out.size());
    bytes = new unsigned char[out.size() + 1];
    if (!out.empty())
        std::memcpy(bytes, out.data(), out.size());
}

// Decodes UTF-8 without ever failing: a broken sequence yields one question mark and decoding
// resumes at the next byte. E2 41 thus becomes a question mark followed by the letter A.
String PersistentPMap::decodeInfoText(const unsigned char* bytes, int length) {
    std::vector<MCHAR> out;
    for (int i = 0; i < length;) {
        unsigned b = bytes[i];
        // The lead byte's top bits give the number of continuation bytes: 110 one, 1110 two, 11110
        // three. Any other byte from 0x80 up cannot start a character and gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 31) : extra == 2 ? (b & 15) : (b & 7);
        bool ok = extra >= 0 && i + extra < length;
        for (int k = 1; ok && k <= extra; ++k) {
            ok = (bytes[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (bytes[i + k] & 63);
        }
        // Overlong forms, surrogates and values past the last code point are broken text.
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // Testing ok first keeps least[] from being indexed with -1. C0 AF decodes to 0x2F, below
        // the 0x80 that two bytes must reach, and is rejected. Zero is refused because it would
        // end the string early.
        ok = ok && c >= least[extra] && c <= 0x10FFFF && (c < 0xD800 || c >= 0xE000) && c != 0;
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Splits the code point into a surrogate pair, the reverse of encodeInfoText():
            // 0x1F600 leaves 0xF600, which gives D83D and DE00.
            out.push_back(static_cast<MCHAR>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<MCHAR>(0xDC00 + ((c - 0x10000) & 1023)));
        } else {
            out.push_back(static_cast<MCHAR>(c));
        }
        i += extra + 1;
    }
    out.push_back(0);
    return String(out.data());
}
