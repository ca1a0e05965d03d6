// The start and exit hooks of the protocol package: the package keeps no state of its own.
#include "protocol/VorlinkModule.h"

void VorlinkModule::init() {}

void VorlinkModule::deinit() {}
