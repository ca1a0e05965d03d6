// The class factory of the map rendering package, and the package's start and exit hooks.
#pragma once

#include "mbase/Object.h"
#include "mwt/ClassFactory.h"

class AppContext;

class MRCFactory : public Object, public ClassFactory {
public:
    // Registers itself with context.
    explicit MRCFactory(AppContext* context);
    // Unregisters itself.
    ~MRCFactory() override;
    bool instanceof(int classId) const override;

    // For a name under "com.tarnwell.pelox.mrc.": a new MRC when it ends in "MRC", a new TMDMapAnimation when it
    // ends in "TMDMAPANIMATION"; null for every other name.
    Object* createInstance(const String& className) override;

    // What every MRC component made here starts with: the factor of its line widths, and on high-resolution
    // screens the prefixes of the high-resolution symbol strips ("res.high/symPelox_", "res.high/symHsPelox_").
    double lineWidthFactor = 1.0;
    bool highResSymbols = false;

    MRCFactory(const MRCFactory&) = delete;
    MRCFactory& operator=(const MRCFactory&) = delete;

private:
    AppContext* context;
};

// The application runs the start hooks after making the factory and the exit hooks before deleting it. The
// package keeps no state of its own, so none of them does anything.
void mrcFactoryModuleInit();
void mrcFactoryModuleExit();
void mrcModuleInit();
void mrcModuleExit();
