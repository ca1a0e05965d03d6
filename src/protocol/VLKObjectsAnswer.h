// The objects answer: new and changed objects of one layer of an open map, built into packed records.
#pragma once

#include "mbase/String.h"
#include "protocol/VLKMessage.h"

class ChunkAllocator;
class Mutex;
class Vector;
class VLKPMap;

// Records are built in one growing scratch buffer and copied once into the answer's pool behind their int32
// (big-endian) lengths; records[0] and records[1] are null-terminated arrays of them, as the map's layer
// update takes them.
class VLKObjectsAnswer : public VLKMessage {
public:
    static constexpr int POOL_CHUNK = 4096;

    explicit VLKObjectsAnswer(int id);
    ~VLKObjectsAnswer() override;

    bool instanceof(int classId) const override;
    // Needs maps. A map that is not open is the IOException "35233"; a layer outside the map, a negative
    // object count or a point count outside 1..2^20 is "bad objects answer".
    void read(DataIO* stream, Exception*& err) override;

    // The client's open maps (not owned), searched from the last to the first under mapsLock (when set): the
    // answer is read on the session's reading thread while the dispatch thread opens and closes maps.
    Vector* maps = nullptr;
    Mutex* mapsLock = nullptr;
    VLKPMap* map = nullptr;
    int mapId = -1;
    int layer = -1;
    unsigned char** records[2] = {nullptr, nullptr};
    ChunkAllocator* pool;

    VLKObjectsAnswer(const VLKObjectsAnswer&) = delete;
    VLKObjectsAnswer& operator=(const VLKObjectsAnswer&) = delete;

private:
    // String attributes are read into this one text, reused from object to object.
    String text;
    unsigned char* scratch = nullptr;
    int scratchSize = 0;
    void ensureScratch(int size);
};
