// The start and exit hooks of the session package: sessions keep no package-wide state.
#include "protocol/SessionModule.h"

void SessionModule::init() {}

void SessionModule::deinit() {}
