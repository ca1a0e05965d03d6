// An answer of the map service, read by its command id: status, connect, map list, entries, description, generic.
#pragma once

#include "mbase/String.h"
#include "mbase/Vector.h"
#include "protocol/VLKMessage.h"

class Mutex;
class VLKNamedRecord;
class VLKPMap;

class VLKAnswer : public VLKMessage {
public:
    static constexpr int STATUS = 20100;
    static constexpr int CONNECTED = 20101;
    static constexpr int MAP_LIST = 20102;
    static constexpr int OBJECTS = 20104;
    static constexpr int ENTRIES = 20105;
    static constexpr int LAYERS_RELEASED = 20106;
    static constexpr int MAP_INFO = 20111;
    static constexpr int GENERIC = 10043;
    // Bound on the lists of one answer (map list, entries, header strings).
    static constexpr int MAX_LIST_LENGTH = 4096;

    // One entry of a 20105 answer.
    class Entry : public Object {
    public:
        int a = 0;
        String text;
        int b = 0;
        int c = 0;
    };

    // A map whose open request waits for its description.
    class PendingMap : public Object {
    public:
        PendingMap(VLKPMap* map, int requestId) : map(map), requestId(requestId) {}
        VLKPMap* map;
        int requestId;
    };

    // map: the map a 20111 answer is read into (not owned), or null.
    VLKAnswer(int id, VLKPMap* map);
    // Deletes the maps and entries still held and the named record.
    ~VLKAnswer() override;

    bool instanceof(int classId) const override;
    void read(DataIO* stream, Exception*& err) override;

    int requestId = -1;
    int code = 0;
    String text;
    Vector maps;
    Vector entries;
    int mapId = -1;
    VLKPMap* map;
    VLKNamedRecord* namedRecord = nullptr;
    // The client's maps waiting for their description (PendingMap entries, oldest first; not owned) and their
    // lock, when set. A status answer that refuses an open takes its entry out as soon as it is read, on the
    // reading thread: a description read after it belongs to a later open, whatever the dispatch thread has
    // delivered by then.
    Vector* pendingMaps = nullptr;
    Mutex* mapsLock = nullptr;

private:
    // Takes the entry of the open request requestId out of pendingMaps.
    void dropPendingMap();
};
