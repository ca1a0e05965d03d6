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

// Orders ids by character code, not by number: "A10" comes before "A2". Of two ids where one
// begins the other, the shorter comes first, as its terminator 0 is less than the next character.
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
    delete[] memberIds;
    memberIds = nullptr;
    memberCount = 0;
    mgLock.unlock();
}

bool MRCObjectGroup::instanceof(int classId) const
{
    return classId == OID_MRCOBJECTGROUP || MRCPolyline::instanceof(classId);
}

// An update without a record changes nothing. Otherwise the ids are read from parentMGeneric as
// the base's reading leaves it, not from the parameter.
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
        // An empty array counts as naming no members, so the earlier ones stay.
        if (count < 1)
            continue;
        memberTexts.clear();
        for (int e = 0; e < count; e++) {
            // Null entries are skipped, so memberCount can be less than count.
            if (const MCHAR* id = own->getARRSTRING(i, e))
                memberTexts.push_back(String(id));
        }
        // Sorting has to come before the pointers are taken: memberIds borrows the characters of
        // memberTexts, which must not change until memberIds is rebuilt.
        std::sort(memberTexts.begin(), memberTexts.end(),
                  [](const String& a, const String& b) { return textBefore(a.c_str(), b.c_str()); });
        delete[] memberIds;
        memberCount = static_cast<int>(memberTexts.size());
        memberIds = new const MCHAR*[memberCount + 1];
        for (int m = 0; m < memberCount; m++)
            memberIds[m] = memberTexts[m].c_str();
        memberIds[memberCount] = nullptr;
    }
    mgLock.unlock();
}

// Looks the ids up afresh at each placing. Ids the owner does not know give no point.
void MRCObjectGroup::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    std::vector<int> xs, ys;
    for (int i = 0; i < memberCount && owner; i++) {
        MRCLocation* member = owner->findMapObject(String::borrow(memberIds[i]));
        // A group naming itself would otherwise feed its own box into its points.
        if (!member || member == this)
            continue;
        member->mgLock.lock();
        // Two corners near 2^30 add up beyond int, hence the 64-bit sum. Corners 100 and 300 give
        // 200.
        xs.push_back(int((int64_t(member->x) + member->maxX) / 2));
        ys.push_back(int((int64_t(member->y) + member->maxY) / 2));
        member->mgLock.unlock();
    }
    placePoints(xs.data(), ys.data(), int(xs.size()));
    placed = true;
    mgLock.unlock();
}

void MRCObjectGroup::getObjectInfo(int mode, VLKObject* object, String& text) { text.append(u"MRCObjectGroup"); }
