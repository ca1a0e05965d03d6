// One map object as the engine sees it: id, anchor, extent and layer, over the packed record it arrived in.
#include "mapengine/VLKObject.h"

#include <new>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/PointBuffer.h"
#include "mapengine/VLKPLayer.h"
#include "mapengine/VLKPMap.h"
#include "mbase/ChunkAllocator.h"
#include "mbase/String.h"
#include "protocol/PackedGeometry.h"

// Compares, copies and reads map objects whose attributes and coordinates stay packed until asked
// for. Each field getter goes through the layer to its map, handing over the layer's attribute
// descriptor; without a layer it yields 0 or an empty text. The geometry decoders start at
// geometryOffset and need a record and at least one point.
bool VLKObject::equals(const Object* other) const {
    if (!other || !other->instanceof(OID_VLKOBJECT))
        return false;
    const VLKObject* o = dynamic_cast<const VLKObject*>(other);
    return o && o->id == id && o->layer == layer;
}

// Built from the same two values equals compares, so equal objects share a hash.
int VLKObject::hashCode() const { return id ^ (layer ? layer->hashCode() : 0); }

bool VLKObject::instanceof(int classId) const { return classId == OID_VLKOBJECT || Object::instanceof(classId); }

String VLKObject::toString() const { return String("VLKObject #").append(id); }

VLKObject* VLKObject::clone(ChunkAllocator* pool) const {
    VLKObject* copy = pool ? new (*pool, 8) VLKObject : new VLKObject;
    // Copies the data pointer, not the record, so the clone reads the same bytes and is good only
    // while they stay in place.
    copy->VLKObject::operator=(*this);
    return copy;
}

int VLKObject::getByte(int i) const {
    return static_cast<signed char>(layer ? layer->map->readIntField(this, i, layer->attributes) : 0);
}

int VLKObject::getUnsignedByte(int i) const {
    // The low 8 bits count alone: a field holding 511 gives 255 here and -1 from getByte.
    return static_cast<unsigned char>(layer ? layer->map->readIntField(this, i, layer->attributes) : 0);
}

int VLKObject::getShort(int i) const {
    return static_cast<short>(layer ? layer->map->readIntField(this, i, layer->attributes) : 0);
}

int VLKObject::getInt(int i) const { return layer ? layer->map->readIntField(this, i, layer->attributes) : 0; }

double VLKObject::getDouble(int i) const {
    return layer ? layer->map->readDoubleField(this, i, layer->attributes) : 0.0;
}

void VLKObject::getString(int i, String& out) const {
    // Emptied first, so no earlier text survives when there is no layer.
    out.clear();
    if (layer)
        layer->map->readStringField(this, i, layer->attributes, out);
}

int VLKObject::decodeGeometryClipped(int left, int top, int right, int bottom, int tolerance,
                                     PointBuffer& buffer) const {
    if (!data || pointCount < 1) {
        buffer.count = 0;
        return 0;
    }
    return decodeObjectGeometryClipped(data + geometryOffset, pointCount, left, top, right, bottom, tolerance, buffer);
}

int VLKObject::decodeGeometry(PointBuffer& buffer) const {
    if (!data || pointCount < 1) {
        buffer.count = 0;
        return 0;
    }
    return decodeObjectGeometry(data + geometryOffset, pointCount, buffer);
}
