// A request to the map service: the fields its builders fill, written as the frame of its command id.
#pragma once

#include "mbase/String.h"
#include "protocol/VLKMessage.h"

class MGeneric;
class MapAreaRequest;
class VLKNamedRecord;
class VLKPMap;

class VLKRequest : public VLKMessage {
public:
    // Command ids of the requests.
    static constexpr int KEEP_ALIVE = 2;
    static constexpr int DISCONNECT = 20001;
    static constexpr int COMMAND = 20002;
    static constexpr int CLOSE_MAP = 20004;
    static constexpr int MAP_AREA = 20005;
    static constexpr int MULTI_AREA = 20008;
    static constexpr int OPEN_MAP = 20011;
    static constexpr int CONNECT = 20015;
    static constexpr int RELEASE_LAYERS = 20016;
    static constexpr int GENERIC = 10042;

    // An empty request; named (may be null) is taken over.
    VLKRequest(int id, VLKNamedRecord* named);
    // Frees the arrays, releases the area, deletes the records.
    ~VLKRequest() override;

    bool instanceof(int classId) const override;
    void write(DataIO* stream, Exception*& err) override;

    // Layer bits from one flag byte per layer (null: none given); layerBits is left null for null flags.
    void setLayerFlags(const unsigned char* flags, int layerCount);

    int requestId = 0;
    String text;
    int mapId = 0;
    MapAreaRequest* area = nullptr;
    short* mapIds = nullptr;
    int mapIdCount = 0;
    unsigned char* layerBits = nullptr;
    int layerBitsLength = 0;
    String name;
    bool flag = false;
    int value = 0;
    VLKPMap* map = nullptr;
    int openValue = 0;
    VLKNamedRecord* namedRecord;
    MGeneric* record = nullptr;

    VLKRequest(const VLKRequest&) = delete;
    VLKRequest& operator=(const VLKRequest&) = delete;

private:
    void writeLayerBits(DataIO* stream, Exception*& err);
    void writeRectangle(DataIO* stream, Exception*& err);
};
