// The start and exit hooks of the application-base package, and its version.
#pragma once

class String;

// The application calls the start hook at start-up (after the widget package, before the maplet package) and the
// exit hook in the reverse order at exit. The package keeps no state of its own, so neither does anything.
void mapplicationModuleInit();
void mapplicationModuleExit();
// "5.1.0.0".
String mapplicationModuleVersion();
