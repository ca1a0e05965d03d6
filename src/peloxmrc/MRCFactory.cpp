// The class factory of the map rendering package, and the package's start and exit hooks.
#include "peloxmrc/MRCFactory.h"

#include "mbase/String.h"
#include "mwt/AppContext.h"
#include "peloxmrc/MRC.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/TMDMapAnimation.h"

// Makes the package's components by class name for the context, in which it stays registered from
// constructor to destructor, so the context must outlive it.
MRCFactory::MRCFactory(AppContext* context) : context(context) { context->registerFactory(this, true); }

MRCFactory::~MRCFactory() { context->registerFactory(this, false); }

bool MRCFactory::instanceof(int classId) const { return classId == OID_MRCFACTORY || Object::instanceof(classId); }

Object* MRCFactory::createInstance(const String& className)
{
    if (!className.startsWith(u"com.tarnwell.pelox.mrc."))
        return nullptr;
    if (className.endsWith(u"MRC")) {
        // The factory's settings are copied in here once, so changing them later affects only
        // components made afterwards. Without highResSymbols, the prefixes the MRC constructor
        // left stay in place.
        MRC* mrc = new MRC;
        mrc->lineWidthFactor = lineWidthFactor;
        if (highResSymbols) {
            mrc->symbolPrefix = String(u"res.high/symPelox_");
            mrc->hotSpotPrefix = String(u"res.high/symHsPelox_");
        }
        return mrc;
    }
    if (className.endsWith(u"TMDMAPANIMATION"))
        return new TMDMapAnimation;
    return nullptr;
}

void mrcFactoryModuleInit() {}

void mrcFactoryModuleExit() {}

void mrcModuleInit() {}

void mrcModuleExit() {}
