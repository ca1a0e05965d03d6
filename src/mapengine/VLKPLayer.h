// One layer of a map: name, type, object count, its own properties and the layout of its objects' attributes.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class DataIO;
class Exception;
class MGeneric;
class MGenericDescriptor;
class VLKPMap;

class VLKPLayer : public Object {
public:
    static constexpr int POINT_LAYER = 1;

    VLKPLayer() = default;
    // Deletes the record and the attribute descriptor.
    ~VLKPLayer() override;

    bool instanceof(int classId) const override;

    // Reads the name, objectCount (int, refused when negative), type (unsigned byte), a descriptor and a record
    // of it (the layer's properties) and the attribute descriptor. The map sets index, map and firstObject.
    void read(DataIO* stream, Exception*& err);

    bool isPointLayer() const { return type == POINT_LAYER; }

    String name;
    int index = 0;
    VLKPMap* map = nullptr;
    int type = 0;
    int objectCount = 0;
    int firstObject = 0;
    MGeneric* record = nullptr;
    MGenericDescriptor* attributes = nullptr;

    VLKPLayer(const VLKPLayer&) = delete;
    VLKPLayer& operator=(const VLKPLayer&) = delete;
};
