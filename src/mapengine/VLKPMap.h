// One map of the service's vector content: header, layers, packed objects in a store over a compactable pool.
#pragma once

#include <atomic>
#include <cstdint>

#include "mapengine/VLKObject.h"
#include "mapengine/VLKPLayer.h"
#include "mbase/Mutex.h"
#include "mbase/Object.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mutil/ListenerSupport.h"
#include "protocol/FieldCodecs.h"

class DataIO;
class Exception;
class MGenericDescriptor;
class MapObjectGCThread;
class MemoryManager;
class ObjectStore;
class VLKObjectCursor;

// Raster coordinates are ints (x right, y down) in a raster of rasterWidth x rasterHeight; world coordinates are
// arc minutes (x longitude, y latitude) by x x scaleX + originX and (rasterHeight - y) x scaleY + originY.
//
// Locks: mapLock (header, layers, drawing) before storeLock (store and pool). The store is read under mapLock
// and changed under both, so a reader that holds mapLock sees no record move; the "MAPGC" thread compacts
// the pool under both.
//
// Listener events (code, then five words): 0 after updateLayer (0, 0, layer, new records, changed records);
// 1 after clearLayers (the flag array).
class VLKPMap : public Object, public ListenerSupport {
public:
    // Bounds on a header from the service: raster sides up to 2^30.
    static constexpr int MAX_RASTER_SIDE = 1 << 30;
    static constexpr int POOL_CHUNK = 65536;

    VLKPMap();
    // Stops and joins the "MAPGC" thread first, then frees everything.
    ~VLKPMap() override;

    static VLKPMap* create();

    bool instanceof(int classId) const override;

    // A new empty cursor over this map; the caller owns it.
    virtual VLKObjectCursor* createCursor();
    virtual double xToWorld(int x);
    virtual double yToWorld(int y);
    virtual int worldToX(double wx);
    virtual int worldToY(double wy);
    // Under storeLock: empties one layer of the store, or all of it for a negative layer.
    virtual void clearLayerData(int layer);
    virtual void updateBenchmarks();
    // lists[0] and lists[1]: null-terminated arrays of records (an int32 length, then the packed record) of new
    // and of changed objects of layer. The records stay the caller's; the store keeps copies. Records that do
    // not fit their length are logged and skipped.
    virtual void updateLayer(unsigned char** const* lists, int layer);
    // Empties the layers whose flag byte among the first count is non-zero (all layers with null flags) and
    // notifies code 1. count bounds the flags, which may have been set for fewer layers than the map has now.
    virtual void clearLayers(const unsigned char* flags, int count);
    virtual void createStore();
    virtual void clear();
    // Reads the header; values that cannot be a map are the IOException "bad map header" (nothing is sized by
    // them).
    virtual void readHeader(DataIO* stream, Exception*& err);

    // A map description from the service (with a header when its flag byte is non-zero).
    void readMapInfo(DataIO* stream, Exception*& err);
    // Metres between two raster points: the chord through the WGS-84 ellipsoid.
    double getDistance(int x1, int y1, int x2, int y2);
    bool contains(double wx, double wy);
    // Bytes of packed records of layer, or of all layers for a negative layer.
    int64_t getStoredBytes(int layer);
    // Bytes held in the pool's chunks; the free bytes among them go to freeBytes when given.
    int64_t getPoolSize(int64_t* freeBytes);
    void setPoolChunkSize(int bytes);
    // Starts the "MAPGC" pool trimming unless it runs.
    void startGC();
    // Fills object from the record at buffer + offset of layer (inline: cursors decode every object they hand out).
    void decodeRecord(VLKPLayer* layer, VLKObject* object, const unsigned char* buffer, int offset) {
        const unsigned char* r = buffer + offset;
        bool point = layer->isPointLayer();
        decodeRecord(layer, point, object, buffer, offset, readIntBE(r + 4), readIntBE(r + 8),
                     point ? 0 : readIntBE(r + 12), point ? 0 : readIntBE(r + 16));
    }
    // The same for a record whose anchor and extent were read already (a cursor tests them first), point telling
    // whether layer's records are points. The start of the attributes is left until asked for: most objects a
    // painter gets are drawn without reading an attribute.
    static void decodeRecord(VLKPLayer* layer, bool point, VLKObject* object, const unsigned char* buffer, int offset,
                             int x, int y, int width, int height) {
        const unsigned char* r = buffer + offset;
        object->layer = layer;
        object->data = buffer;
        object->id = readIntBE(r);
        object->x = x;
        object->y = y;
        object->width = width;
        object->height = height;
        if (point) {
            object->setAttributeOffset(offset + 12);
            return;
        }
        // Counts below 240 take one byte.
        unsigned first = r[20];
        int countSize = 1, pointCount = int(first) - 16;
        if (first <= 15) {
            countSize = compactIntLength(static_cast<unsigned char>(first));
            pointCount = readCompactInt(r, 20);
        }
        object->pointCount = pointCount;
        object->geometryOffset = offset + 20 + countSize;
        object->setAttributesAfterGeometry();
    }
    // Finds id in layer and decodes it into object; false when absent.
    bool loadObject(VLKPLayer* layer, VLKObject* object, int id);
    // The object of map-wide number, a new heap object, or null.
    VLKObject* getObject(int number);
    // Attribute i of object by descriptor; wrong types log "IllegalArgumentException" and give neutral values.
    int readIntField(const VLKObject* object, int i, const MGenericDescriptor* descriptor);
    double readDoubleField(const VLKObject* object, int i, const MGenericDescriptor* descriptor);
    void readStringField(const VLKObject* object, int i, const MGenericDescriptor* descriptor, String& out);
    // The UTF-8 bytes of string attribute i of object in its record (length of them), or null as readStringField
    // reads none.
    const unsigned char* stringFieldBytes(const VLKObject* object, int i, const MGenericDescriptor* descriptor,
                                          int& length);

    // The store depth of a layer of objectCount objects in a raster of width rasterWidth and side 2^bits.
    static int layerDepth(int rasterWidth, int bits, int objectCount);
    // The bytes a record of layer takes, from its start, or -1 when it does not fit in length bytes.
    static int recordExtent(const VLKPLayer* layer, const unsigned char* record, int length);

    Mutex mapLock;
    bool idsFixed = false;
    // Read by the canvas, the panels and the components while the session's thread sets or clears it.
    std::atomic<bool> infoRead{false};
    String name;
    Vector headerStrings;
    String headerText;
    double headerValue = -1.0;
    int rasterWidth = 0;
    int rasterHeight = 0;
    int firstPointId = 0;
    bool noHeader = false;
    double* benchmarks = nullptr;
    String infoText;
    VLKPLayer** layers = nullptr;
    int layerCount = 0;
    double originX = 0.0;
    double originY = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    MemoryManager* pool;
    // The pool's chunk size, which the trimming thread compares the free bytes with.
    int poolChunkSize = POOL_CHUNK;
    ObjectStore* store = nullptr;
    Mutex storeLock;
    int* visitedBytes = nullptr;
    bool countAllRecords = false;
    int64_t lastBenchmarkTime = 0;
    // Written by the session's reader as the map's information arrives, read by its dispatcher to find the map and
    // end its request.
    std::atomic<int> mapId{-1};
    std::atomic<int> infoValue{0};
    int generation = 0;
    int lastUpdatedLayer = -1;
    int lastPointId = 1;
    MapObjectGCThread* gcThread = nullptr;

    VLKPMap(const VLKPMap&) = delete;
    VLKPMap& operator=(const VLKPMap&) = delete;

protected:
    // Configures the store for the header's raster and layers: depths by layer density.
    void configureStore();
    // Tells the configured store which layers' records are points (the store files do not keep it).
    void markPointLayers();
    // The two steps of updateLayer. stageLayer runs under storeLock, which the caller holds, and counts the new
    // and the changed records into counts; commitLayer takes both locks to commit, then notifies without them.
    void stageLayer(unsigned char** const* lists, int layer, int counts[2]);
    void commitLayer(int layer, const int counts[2]);

private:
    // Makes the store's copy of one record of layer (new objects: changed false), or null when it is skipped;
    // staging tells that the copy is in the store's staging arena (for putStaging), not a heap block.
    unsigned char* prepareRecord(VLKPLayer* layer, const unsigned char* entry, bool changed, int& length, int& key,
                                 bool& staging);
    unsigned char* mergeChange(VLKPLayer* layer, const unsigned char* change, int length, int& mergedLength);
};

// True when (px, py) lies inside the polygon of n vertices (even-odd rule, integer arithmetic).
bool pointInPolygon(const int* xs, const int* ys, int n, int px, int py);
