// The start and exit hooks of the application-base package, and its version.
#include "mapplication/MapplicationModule.h"

#include "mbase/String.h"

void mapplicationModuleInit() {}

void mapplicationModuleExit() {}

String mapplicationModuleVersion() {
    return String("5.1.0.0");
}
