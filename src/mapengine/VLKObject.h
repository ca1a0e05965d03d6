// One map object as the engine sees it: id, anchor, extent and layer, over the packed record it arrived in.
#pragma once

#include "mbase/Object.h"
#include "protocol/PackedGeometry.h"

class ChunkAllocator;
class PointBuffer;
class String;
class VLKPLayer;

// Packed record (big-endian; point layers have only id, x, y and the attributes): id, x, y, width, height, the
// compact point count, the packed coordinates, then the attribute fields in the order of the layer's attribute
// descriptor (byte, unsigned byte: 1 byte; short 2; int 4; double 8, IEEE bits; string: compact length and
// UTF-8; other types none). The object points into that record; the record belongs to the object store.
class VLKObject : public Object {
public:
    VLKObject() = default;
    ~VLKObject() override = default;

    // The same id and the same layer.
    bool equals(const Object* other) const override;
    int hashCode() const override;
    bool instanceof(int classId) const override;
    // "VLKObject #" and the id.
    String toString() const override;
    // A plain VLKObject with the nine fields copied, from pool (never deleted one by one) or from the heap.
    virtual VLKObject* clone(ChunkAllocator* pool) const;
    // Attribute field i narrowed to 8, unsigned 8 or 16 bits, or as int; fields of types 1 to 4 only. Any other
    // type logs "IllegalArgumentException" and gives 0.
    virtual int getByte(int i) const;
    virtual int getUnsignedByte(int i) const;
    virtual int getShort(int i) const;
    virtual int getInt(int i) const;
    // Type 5 only, else 0.0 and the log line.
    virtual double getDouble(int i) const;
    // Type 6 only, into out; else out is emptied and the log line written.
    virtual void getString(int i, String& out) const;
    // The coordinates thinned for drawing inside the rectangle; answers the points written.
    virtual int decodeGeometryClipped(int left, int top, int right, int bottom, int tolerance, PointBuffer& buffer) const;
    // All coordinates; answers the points written.
    virtual int decodeGeometry(PointBuffer& buffer) const;

    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    VLKPLayer* layer = nullptr;
    const unsigned char* data = nullptr;
    int geometryOffset = 0;
    int pointCount = 0;

    // Where the attribute fields start in data. A record decoded only up to its geometry has them behind it: their
    // start is worked out from the format byte and the point count when first asked for.
    int attributeOffset() const {
        return attributeAt >= 0 || !data ? attributeAt
                                         : geometryOffset + packedGeometrySize(data[geometryOffset], pointCount);
    }
    void setAttributeOffset(int offset) { attributeAt = offset; }
    // The attribute fields follow the geometry at geometryOffset.
    void setAttributesAfterGeometry() { attributeAt = -1; }

protected:
    VLKObject(const VLKObject& other) = default;
    VLKObject& operator=(const VLKObject& other) = default;

private:
    // The start of the attributes, or -1 when they follow the geometry.
    int attributeAt = 0;
};
