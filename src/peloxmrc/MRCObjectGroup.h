// A declared object standing for a set of other declared objects, drawn as a polyline through their centres.
#pragma once

#include <vector>

#include "peloxmrc/MRCPolyline.h"

// memberIds point into the group's own copies of the ids of its declaration ("MapObjectIDs"), sorted by their
// characters. Only a record that names members replaces them: an update, which names none, keeps them, so that it
// picks up members declared after the group.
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

    // Null-terminated; the array is owned, the strings are memberTexts'.
    const MCHAR** memberIds = nullptr;
    int memberCount = 0;

private:
    std::vector<String> memberTexts;
};
