// The class factory of the 3-D route package: makes the 3-D route control by name for the application context.
#pragma once

#include "mbase/Object.h"
#include "mwt/ClassFactory.h"

class AppContext;

constexpr int OID_M3DFACTORY = 901;

class M3DFactory : public Object, public ClassFactory {
public:
    // The constructor of the 3-D route control, which the mobile client's package provides; null until it does.
    using Maker = Object* (*)();

    // Registers itself with context.
    explicit M3DFactory(AppContext* context);
    // Unregisters itself.
    ~M3DFactory() override;
    bool instanceof(int classId) const override;

    // A new route control for a name under "com.tarnwell.pelox.m3d." ending in "M3DRouteControl", else null.
    Object* createInstance(const String& className) override;

    static Maker routeControlMaker;

    M3DFactory(const M3DFactory&) = delete;
    M3DFactory& operator=(const M3DFactory&) = delete;

private:
    AppContext* context;
};
