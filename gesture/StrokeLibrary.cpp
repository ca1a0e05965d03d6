// The stroke-recognition library "DravikStroke.dll", loaded by name, and its four entry points.
#include "StrokeLibrary.h"

#include "platform/os/Library.h"

// Binds all or nothing: a missing module or entry point undoes the whole load. isBound therefore
// needs to test just module_, and callers must check it, because the header's wrappers call
// through the pointers without a null test.
bool StrokeLibrary::bind()
{
    if (isBound())
        return true;
    module_ = plat::loadLibrary(u"DravikStroke.dll");
    init_ = (InitEntry)plat::findLibrarySymbol(module_, "Stroke_Init");
    recognize_ = (RecognizeEntry)plat::findLibrarySymbol(module_, "Stroke_DoRecognize");
    takeAction_ = (TakeActionEntry)plat::findLibrarySymbol(module_, "Stroke_TakeAction");
    deInit_ = (DeInitEntry)plat::findLibrarySymbol(module_, "Stroke_DeInit");
    if (module_ && init_ && recognize_ && takeAction_ && deInit_)
        return true;
    unbind();
    return false;
}

// Stroke_DeInit is not called here, so a caller that needs it must call deInit first.
void StrokeLibrary::unbind()
{
    if (module_)
        plat::freeLibrary(module_);
    module_ = 0;
    init_ = nullptr;
    recognize_ = nullptr;
    takeAction_ = nullptr;
    deInit_ = nullptr;
}
