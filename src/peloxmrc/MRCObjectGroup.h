// A declared object standing for a set of other declared objects, drawn as a polyline through their centres.
#pragma once

#include "peloxmrc/MRCPolyline.h"

// memberIds point into the declaration record ("MapObjectIDs"), sorted by their characters; a new record drops
// them with the record.
class MRCObjectGroup : public MRCPolyline {
public:
    MRCObjectGroup(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id);
    ~MRCObjectGroup() override;

    bool instanceof(int classId) const override;
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    // The points are the box centres of the members the owner knows, in memberIds order.
    void computeMapCoordinates(VLKPMap* map) override;
    // Every mode appends "MRCObjectGroup".
    void getObjectInfo(int mode, VLKObject* object, String& text) override;

    // Null-terminated; the array is owned, the strings are the record's.
    const MCHAR** memberIds = nullptr;
    int memberCount = 0;

protected:
    void releaseRecordParts() override;
};
