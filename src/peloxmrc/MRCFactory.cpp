// The class factory of the map rendering package, and the package's start and exit hooks.
#include "peloxmrc/MRCFactory.h"

#include "mbase/String.h"
#include "mwt/AppContext.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMrcClassIds.h"

MRCFactory::MRCFactory(AppContext* context) : context(context) { context->registerFactory(this, true); }

MRCFactory::~MRCFactory() { context->registerFactory(this, false); }

bool MRCFactory::instanceof(int classId) const { return classId == OID_MRCFACTORY || Object::instanceof(classId); }

Object* MRCFactory::createInstance(const String& className)
{
    if (!className.startsWith(u"com.tarnwell.pelox.mrc.") || !className.endsWith(u"MRC"))
        return nullptr;
    return new MRC;
}

void mrcFactoryModuleInit() {}

void mrcFactoryModuleExit() {}

void mrcModuleInit() {}

void mrcModuleExit() {}
