// Answer frames, field by field.
#include "protocol/VLKAnswer.h"

#include <string>

#include "mapengine/DataIO.h"
#include "mapengine/VLKPMap.h"
#include "mbase/IOException.h"
#include "mbase/Log.h"
#include "mbase/Mutex.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"
#include "protocol/ProtocolClassIds.h"
#include "protocol/VLKNamedRecord.h"

namespace {

// Reads one answer frame into a VLKAnswer's public fields, choosing the layout by the command id
// the message was built with. Fields that the id does not cover keep their defaults. List elements
// join their vector before their own fields are read, so a stream error halfway still leaves them
// to the destructor. A refused open also touches shared state: its entry leaves pendingMaps under
// mapsLock before read returns.
constexpr int LOG_ERROR = 4;

// A list count from the wire: 0..MAX_LIST_LENGTH, else the IOException "bad list length".
int listCount(DataIO* stream, Exception*& err) {
    int n = stream->readShort(err);
    if (!err && (n < 0 || n > VLKAnswer::MAX_LIST_LENGTH))
        err = new IOException("bad list length");
    // Zero on error keeps the callers' loops from starting on a meaningless count.
    return err ? 0 : n;
}

} // namespace

VLKAnswer::VLKAnswer(int id, VLKPMap* map) : VLKMessage(id), maps(4), entries(4), map(map) {}

VLKAnswer::~VLKAnswer() {
    for (int i = 0; i < maps.size(); ++i)
        delete static_cast<VLKPMap*>(maps.elementAt(i));
    for (int i = 0; i < entries.size(); ++i)
        delete static_cast<Entry*>(entries.elementAt(i));
    // The map passed to the constructor is absent here because it is only borrowed.
    delete namedRecord;
}

bool VLKAnswer::instanceof(int classId) const {
    return classId == OID_VLKANSWER || VLKMessage::instanceof(classId);
}

void VLKAnswer::dropPendingMap() {
    if (!pendingMaps)
        return;
    mapsLock->lock();
    for (int i = 0; i < pendingMaps->size(); ++i) {
        PendingMap* entry = static_cast<PendingMap*>(pendingMaps->elementAt(i));
        if (entry->requestId == requestId) {
            // The entry leaves the vector before it is deleted, both under the lock, so no other
            // holder of the lock can meet a freed entry. Its map is not owned and stays alive.
            pendingMaps->removeElementAt(i, false);
            delete entry;
            break;
        }
    }
    mapsLock->unlock();
}

void VLKAnswer::read(DataIO* stream, Exception*& err) {
    switch (id) {
    case STATUS:
        requestId = stream->readInt(err);
        code = stream->readShort(err);
        stream->readString(text, err);
        // After a failed read requestId and code mean nothing, so err is tested first. Code 0
        // leaves the entry in place, still waiting for its description.
        if (!err && code != 0)
            dropPendingMap();
        break;
    case CONNECTED: {
        requestId = stream->readInt(err);
        // The value is unused, but it must be consumed to reach the strings behind it.
        stream->readInt(err);
        String dropped;
        stream->readString(dropped, err);
        stream->readString(text, err);
        if (err)
            return;
        MGenericDescriptor* descriptor = new MGenericDescriptor;
        descriptor->read(stream, err);
        // With flags 0 the record owns the descriptor, so it is built even when reading the
        // descriptor failed. The values are read only to move the stream past them.
        MGeneric record(descriptor, nullptr, 0);
        if (!err)
            record.read(stream, nullptr, err);
        break;
    }
    case MAP_LIST: {
        requestId = stream->readInt(err);
        int n = listCount(stream, err);
        for (int i = 0; i < n && !err; ++i) {
            VLKPMap* m = new VLKPMap();
            maps.addElement(m);
            stream->readString(m->name, err);
            int strings = listCount(stream, err);
            for (int k = 0; k < strings && !err; ++k) {
                String* s = new String();
                stream->readString(*s, err);
                // Added whether or not the read failed, so the string always has an owner.
                m->headerStrings.addElement(s);
            }
            stream->readString(m->headerText, err);
            m->headerValue = stream->readDouble(err);
            stream->readShort(err);
        }
        break;
    }
    case ENTRIES: {
        requestId = stream->readInt(err);
        int n = listCount(stream, err);
        for (int i = 0; i < n && !err; ++i) {
            Entry* e = new Entry();
            entries.addElement(e);
            e->a = stream->readInt(err);
            stream->readString(e->text, err);
            e->b = stream->readInt(err);
            e->c = stream->readInt(err);
        }
        break;
    }
    case LAYERS_RELEASED:
        requestId = stream->readInt(err);
        mapId = stream->readShort(err);
        stream->readShort(err);
        stream->readShort(err);
        break;
    case MAP_INFO: {
        // Without a map waiting for it the description is read into a scratch map and dropped.
        if (map) {
            map->readMapInfo(stream, err);
            break;
        }
        Log::getLog()->log(String("VLKAnswer: map description without a pending map dropped"), LOG_ERROR);
        VLKPMap scratch;
        scratch.readMapInfo(stream, err);
        break;
    }
    case GENERIC:
        namedRecord = new VLKNamedRecord();
        namedRecord->readAnswer(stream, err);
        break;
    default:
        Log::getLog()->log(String("VLKAnswer error 324: unkown class id: ") + String(std::to_string(id).c_str()),
                           LOG_ERROR);
        break;
    }
}
