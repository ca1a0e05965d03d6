// The base of a point object's paint rule: the rule record it was built from and the component it loads icons
// through.
#pragma once

#include "mbase/Object.h"

class MGeneric;
class MRCObjectOwner;

class MRCPaintRuleBase : public Object {
public:
    // Takes over record.
    MRCPaintRuleBase(MGeneric* record, MRCObjectOwner* owner);
    // Deletes the record.
    ~MRCPaintRuleBase() override;

    bool instanceof(int classId) const override;

    MGeneric* record;
    MRCObjectOwner* owner;

    MRCPaintRuleBase(const MRCPaintRuleBase&) = delete;
    MRCPaintRuleBase& operator=(const MRCPaintRuleBase&) = delete;
};
