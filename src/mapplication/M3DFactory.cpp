// The class factory of the 3-D route package.
#include "mapplication/M3DFactory.h"

#include "mbase/String.h"
#include "mwt/AppContext.h"

// Stays registered with the context for its whole life, so the context must outlive it, and calls
// the static maker when a class name matches both prefix and suffix.
M3DFactory::Maker M3DFactory::routeControlMaker = nullptr;

M3DFactory::M3DFactory(AppContext* context) : context(context) { context->registerFactory(this, true); }

M3DFactory::~M3DFactory() { context->registerFactory(this, false); }

bool M3DFactory::instanceof(int classId) const { return classId == OID_M3DFACTORY || Object::instanceof(classId); }

Object* M3DFactory::createInstance(const String& className)
{
    if (!className.startsWith(u"com.tarnwell.pelox.m3d.") || !className.endsWith(u"M3DRouteControl"))
        return nullptr;
    // Until the maker is set, a matching name gets null too.
    return routeControlMaker ? routeControlMaker() : nullptr;
}
