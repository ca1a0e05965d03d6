// One layer of a map: name, type, object count, its own properties and the layout of its objects' attributes.
#include "mapengine/VLKPLayer.h"

#include "mapengine/DataIO.h"
#include "mapengine/MapObjectClassIds.h"
#include "mbase/IOException.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

// Reads one layer's description from the stream in a fixed order and owns the record and attribute
// descriptor made on the way. A second read replaces both.
VLKPLayer::~VLKPLayer() {
    delete record;
    delete attributes;
}

bool VLKPLayer::instanceof(int classId) const { return classId == OID_VLKPLAYER || Object::instanceof(classId); }

void VLKPLayer::read(DataIO* stream, Exception*& err) {
    stream->readString(name, err);
    objectCount = stream->readInt(err);
    type = stream->readUnsignedByte(err);
    if (err)
        return;
    if (objectCount < 0) {
        err = new IOException("bad object count");
        // The map adds objectCount to its running total even after a failure, so no negative count
        // may stay.
        objectCount = 0;
        return;
    }
    MGenericDescriptor* own = new MGenericDescriptor;
    own->read(stream, err);
    delete record;
    // Set before err is looked at, so record does not keep pointing at the deleted one.
    record = new MGeneric(own, nullptr, 0);
    if (err)
        return;
    record->read(stream, nullptr, err);
    if (err)
        return;
    delete attributes;
    attributes = new MGenericDescriptor;
    attributes->read(stream, err);
}
