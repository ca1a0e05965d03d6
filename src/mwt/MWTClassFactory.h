// The widget package's class factory: widgets by class name under "com.tarnwell.mwt.".
#pragma once

#include "mwt/ClassFactory.h"

class MWTClassFactory : public ClassFactory {
public:
    MWTClassFactory() = default;
    virtual ~MWTClassFactory() = default;
    Object* createInstance(const String& className) override;
};
