// Builds point objects' paint rules from rule records: one factory per process, kept in the registry of named
// global objects.
#include "peloxmrc/MRCPaintRuleFactory.h"

#include "mbase/GlobalContext.h"
#include "mbase/String.h"
#include "peloxmrc/AnimationPaintRule.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

MRCPaintRuleFactory* MRCPaintRuleFactory::getInstance()
{
    static MRCPaintRuleFactory* unregistered = nullptr;
    GlobalContext* context = GlobalContext::getInstance();
    if (!context) {
        // Without a runtime there is no registry: one factory for the life of the process.
        if (!unregistered)
            unregistered = new MRCPaintRuleFactory;
        return unregistered;
    }
    String name(u"MRCPaintRuleFactory");
    context->globalLock.lock();
    MRCPaintRuleFactory* factory = static_cast<MRCPaintRuleFactory*>(GlobalContext::getObject(name));
    if (!factory) {
        factory = new MRCPaintRuleFactory;
        GlobalContext::putObject(new String(name), factory);
    }
    context->globalLock.unlock();
    return factory;
}

MRCLocationPaintRule* MRCPaintRuleFactory::createPaintRule(MGeneric* record, MRCObjectOwner* owner)
{
    if (!record)
        return nullptr;
    lock.lock();
    MRCLocationPaintRule* rule;
    if (RecordFields::find(record, u"AnimationSteps", MGenericDescriptor::MGENERIC_ARR) >= 0)
        rule = new AnimationPaintRule(record, owner);
    else
        rule = new MRCLocationPaintRule(record, owner);
    lock.unlock();
    return rule;
}
