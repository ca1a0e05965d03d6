// Request frames, field by field.
#include "protocol/VLKRequest.h"

#include "mapengine/DataIO.h"
#include "mapengine/VLKPMap.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/MapAreaRequest.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/VLKNamedRecord.h"

// Writes a request as command id, request id and the fields its id calls for. KEEP_ALIVE ends
// after the command id, and GENERIC leaves the rest to the named record, which writes a request id
// of its own. The builder must have set the area, map or record that the id uses, since write
// follows those pointers unchecked. Map state that other threads change is copied under storeLock
// and sent after unlocking, so a slow stream does not hold the lock.
VLKRequest::VLKRequest(int id, VLKNamedRecord* named) : VLKMessage(id), namedRecord(named) {}

VLKRequest::~VLKRequest() {
    delete[] layerBits;
    delete[] mapIds;
    if (area)
        area->release();
    delete record;
    delete namedRecord;
}

bool VLKRequest::instanceof(int classId) const {
    return classId == OID_VLKREQUEST || VLKMessage::instanceof(classId);
}

void VLKRequest::setLayerFlags(const unsigned char* flags, int layerCount) {
    delete[] layerBits;
    layerBits = nullptr;
    layerBitsLength = 0;
    if (!flags)
        return;
    // Seven layers take one byte, eight take two, the second staying zero. The array starts zeroed
    // because bits are only ever added to it.
    layerBitsLength = layerCount / 8 + 1;
    layerBits = new unsigned char[layerBitsLength]();
    for (int i = 0; i < layerCount; ++i) {
        // Layer 10 sets bit 2 of byte 1.
        if (flags[i])
            layerBits[i / 8] |= static_cast<unsigned char>(1 << (i % 8));
    }
}

void VLKRequest::writeLayerBits(DataIO* stream, Exception*& err) {
    if (!layerBits) {
        // Length -1 tells the service that no flags were given, unlike a list whose bits are all
        // zero.
        stream->writeShort(-1, err);
        return;
    }
    stream->writeShort(layerBitsLength, err);
    for (int i = 0; i < layerBitsLength; ++i)
        stream->writeByte(layerBits[i], err);
}

void VLKRequest::writeRectangle(DataIO* stream, Exception*& err) {
    stream->writeInt(area->x, err);
    stream->writeInt(area->y, err);
    // The wire takes two opposite corners instead of a size: x 100 with width 50 sends 150.
    stream->writeInt(area->x + area->width, err);
    stream->writeInt(area->y + area->height, err);
}

void VLKRequest::write(DataIO* stream, Exception*& err) {
    VLKMessage::write(stream, err);
    if (id == KEEP_ALIVE)
        return;
    if (id == GENERIC) {
        namedRecord->writeCall(stream, err);
        return;
    }
    stream->writeInt(requestId, err);
    switch (id) {
    case COMMAND:
        stream->writeString(text, err);
        break;
    case CLOSE_MAP:
        stream->writeShort(mapId, err);
        break;
    case MAP_AREA: {
        // Answers move the map on under its store lock while this runs on the writer thread.
        area->map->storeLock.lock();
        // This local hides the request's own mapId field. Id and generation are read under one
        // lock, so they belong to the same state of the map.
        int mapId = area->map->mapId;
        int generation = area->map->generation;
        area->map->storeLock.unlock();
        // The marker alone tells whether the area has a scale; metresPerPixel is sent in both
        // cases.
        stream->writeShort(area->hasScale ? -3 : -2, err);
        stream->writeShort(mapId, err);
        stream->writeInt(generation, err);
        writeRectangle(stream, err);
        stream->writeInt(area->metresPerPixel, err);
        stream->writeShort(area->layerCount, err);
        for (int i = 0; i < area->layerCount; ++i) {
            // Bit 0 of the options is kept off the wire, so 5 is sent as 4.
            stream->writeByte(area->options[i] & ~1, err);
            // An unwanted layer sends -2 but keeps its place, because layers are told apart only
            // by position.
            stream->writeByte(area->wanted[i] ? area->levels[i] : -2, err);
        }
        break;
    }
    case MULTI_AREA:
        stream->writeShort(mapIdCount, err);
        for (int i = 0; i < mapIdCount; ++i)
            stream->writeShort(mapIds[i], err);
        stream->writeString(name, err);
        stream->writeByte(flag ? 1 : 0, err);
        stream->writeShort(value, err);
        writeRectangle(stream, err);
        writeLayerBits(stream, err);
        break;
    case OPEN_MAP: {
        stream->writeString(text, err);
        stream->writeInt(openValue, err);
        map->storeLock.lock();
        double headerValue = map->headerValue;
        String infoText = map->infoText;
        // Once a layer has been updated the generation goes out one higher: 7 is sent as 8, while
        // a map with lastUpdatedLayer -1 sends 7.
        int generation = map->generation + (map->lastUpdatedLayer >= 0 ? 1 : 0);
        map->storeLock.unlock();
        stream->writeDouble(headerValue, err);
        // A negative headerValue is itself sent and means that neither text nor generation
        // follows.
        if (headerValue >= 0) {
            stream->writeString(infoText, err);
            stream->writeInt(generation, err);
        }
        record->getDescriptor()->write(stream, err);
        record->write(stream, err);
        break;
    }
    case CONNECT:
        stream->writeString(text, err);
        record->getDescriptor()->write(stream, err);
        record->write(stream, err);
        break;
    case RELEASE_LAYERS:
        stream->writeShort(mapId, err);
        writeLayerBits(stream, err);
        break;
    // Other ids, such as DISCONNECT, consist of the command id and request id alone.
    default:
        break;
    }
}
