// Builds point objects' paint rules from rule records: one factory per process, kept in the registry of named
// global objects.
#pragma once

#include "mbase/Mutex.h"
#include "mbase/Object.h"

class MGeneric;
class MRCLocationPaintRule;
class MRCObjectOwner;

class MRCPaintRuleFactory : public Object {
public:
    MRCPaintRuleFactory() = default;
    ~MRCPaintRuleFactory() override = default;

    // The process's factory, registered as "MRCPaintRuleFactory" on first use (the registry deletes it).
    static MRCPaintRuleFactory* getInstance();

    // An AnimationPaintRule when record has an array of records named "AnimationSteps" (case ignored), else an
    // MRCLocationPaintRule; either takes over record. Null only for a null record.
    MRCLocationPaintRule* createPaintRule(MGeneric* record, MRCObjectOwner* owner);

    Mutex lock;
};
