// The start and exit hooks of the protocol package.
#pragma once

// The application calls init at start-up, before the other packages, and deinit at exit, after them. The package
// keeps no state of its own, so neither does anything.
class VorlinkModule {
public:
    static void init();
    static void deinit();
};
