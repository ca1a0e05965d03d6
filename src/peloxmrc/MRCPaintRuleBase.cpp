// The base of a point object's paint rule: the rule record it was built from and the component it loads icons
// through.
#include "peloxmrc/MRCPaintRuleBase.h"

#include "peloxmrc/PeloxMrcClassIds.h"
#include "protocol/MGeneric.h"

MRCPaintRuleBase::MRCPaintRuleBase(MGeneric* record, MRCObjectOwner* owner) : record(record), owner(owner) {}

MRCPaintRuleBase::~MRCPaintRuleBase() { delete record; }

bool MRCPaintRuleBase::instanceof(int classId) const
{
    return classId == OID_MRCPAINTRULEBASE || Object::instanceof(classId);
}
