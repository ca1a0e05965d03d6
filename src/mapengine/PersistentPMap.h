// A map whose objects live in a persistent object store on the device, so it can be shown again after a restart.
#pragma once

#include <climits>
#include <cstdint>

#include "mapengine/VLKPMap.h"
#include "mutil/Listener.h"

class MemoryManager;
class PersistentObjectStore;

// Besides the tree, the store keeps two records of the map in its ".dat" file: the map info record (root slot 0
// of ".nod": headerValue's bits, generation, lastUpdatedLayer, the info text as UTF-8 behind its byte count) and
// the map header record (root slot 1 of ".nod": the header as readHeader reads it). Both are written only inside
// the store's saves. Every store call runs under storeLock, except writing and emptying the commit log; calls that
// load or unload records (loadQueued, clearCache, compact) hold mapLock too, because drawing reads the store under
// mapLock alone. Commits (and compaction, which commits) are serialised by commitLock, taken before mapLock.
class PersistentPMap : public VLKPMap, public Listener {
public:
    static constexpr int OID_PERSISTENTPMAP = 380;
    // No generation takes this value: a fresh store writes its map info record at the first save.
    static constexpr int NO_GENERATION = INT_MIN;

    PersistentPMap();
    ~PersistentPMap() override;

    static PersistentPMap* create();

    bool instanceof(int classId) const override;

    // Deletes the store's files and opens them anew; true when the store has no error.
    bool createStore(const String& storeName);
    // Opens existing files, their tree and the map's records; false at the first error.
    bool openStore(const String& storeName);
    bool createFromFile();
    void commit();
    // Stored bytes of layer (all layers for a negative one) in the store files; 0 without layers.
    int64_t getStoredBytes(int layer);
    void compact(int budget);
    void clearCache(int layer);
    // pairs: count pairs of (layer, size threshold).
    void queueArea(int x, int y, int width, int height, const int* pairs, int count);
    void loadQueued();
    Exception* getStoreError();
    PersistentObjectStore* getStore() const;

    void clearLayerData(int layer) override;
    void updateBenchmarks() override;
    void updateLayer(unsigned char** const* lists, int layer) override;
    void clearLayers(const unsigned char* flags, int count) override;
    void createStore() override;
    void clear() override;
    void readHeader(DataIO* stream, Exception*& err) override;

    // The store's errors (1), saves (2 before, 3 after) and cell records read (4: answers 1 when one does not fit).
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    double* storedBenchmarks = nullptr;
    int64_t storeSize = 0;
    int64_t storeFreeBytes = 0;
    String storeName;
    bool headerDirty = false;
    int savedGeneration = NO_GENERATION;
    Mutex commitLock;

    // The info text as stored: UTF-8, so ASCII texts read as before; broken sequences read as '?'.
    static void encodeInfoText(const String& text, unsigned char*& bytes, int& length);
    static String decodeInfoText(const unsigned char* bytes, int length);

private:
    // A new store over the pool in place of the old one (under storeLock).
    PersistentObjectStore* newStore(const String& storeName);
    // Drops the store; one whose commit is running goes when that commit ends.
    void retireStore();
    void refreshSize();
    void writeMapInfo();
    void writeMapHeader();
    // Whether every entry of a cell record of layer holds what the layer's records hold.
    bool cellFitsLayer(int layer, const unsigned char* cell, int length) const;

    PersistentObjectStore* committing = nullptr;
    bool retireCommitting = false;
    // The pool of the store a commit holds while the map was cleared; it goes with that store.
    MemoryManager* retiredPool = nullptr;
};
