// A declared object standing for a set of other declared objects, drawn as a polyline through their centres.
#include "peloxmrc/MRCObjectGroup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

bool textBefore(const MCHAR* a, const MCHAR* b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a < *b;
}

}  // namespace

MRCObjectGroup::MRCObjectGroup(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id)
    : MRCPolyline(owner, painter, id)
{
}

MRCObjectGroup::~MRCObjectGroup()
{
    mgLock.lock();
    releaseRecordParts();
    mgLock.unlock();
}

bool MRCObjectGroup::instanceof(int classId) const
{
    return classId == OID_MRCOBJECTGROUP || MRCPolyline::instanceof(classId);
}

void MRCObjectGroup::releaseRecordParts()
{
    delete[] memberIds;
    memberIds = nullptr;
    memberCount = 0;
    MRCPolyline::releaseRecordParts();
}

void MRCObjectGroup::readDeclaration(MGeneric* record, bool isUpdate)
{
    if (isUpdate && !record)
        return;
    mgLock.lock();
    MRCPolyline::readDeclaration(record, isUpdate);
    MGeneric* own = parentMGeneric;
    int n = own ? own->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        if (own->getDescriptor()->getType(i) != D::STRING_ARR || !RecordFields::named(own, i, u"MapObjectIDs"))
            continue;
        int count = own->getARRLength(i);
        if (count < 1)
            continue;
        delete[] memberIds;
        memberIds = new const MCHAR*[count + 1];
        memberCount = 0;
        for (int e = 0; e < count; e++) {
            if (const MCHAR* id = own->getARRSTRING(i, e))
                memberIds[memberCount++] = id;
        }
        memberIds[memberCount] = nullptr;
        std::sort(memberIds, memberIds + memberCount, textBefore);
    }
    mgLock.unlock();
}

void MRCObjectGroup::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    std::vector<int> xs, ys;
    for (int i = 0; i < memberCount && owner; i++) {
        MRCLocation* member = owner->findMapObject(String::borrow(memberIds[i]));
        if (!member || member == this)
            continue;
        member->mgLock.lock();
        xs.push_back(int((int64_t(member->x) + member->maxX) / 2));
        ys.push_back(int((int64_t(member->y) + member->maxY) / 2));
        member->mgLock.unlock();
    }
    placePoints(xs.data(), ys.data(), int(xs.size()));
    placed = true;
    mgLock.unlock();
}

void MRCObjectGroup::getObjectInfo(int mode, VLKObject* object, String& text) { text.append(u"MRCObjectGroup"); }
