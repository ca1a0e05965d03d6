// The start and exit hooks of the maplet package, and its version.
#include "maplet/MapletModule.h"

#include "mbase/String.h"

void mapletModuleInit() {}

void mapletModuleExit() {}

String mapletModuleVersion() {
    return String("5.1.0.0");
}
