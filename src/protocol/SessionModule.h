// The start and exit hooks of the session package.
#pragma once

// The application calls init at start-up, right after the protocol package's, and deinit at exit, right before
// it. Sessions keep no package-wide state, so neither does anything.
class SessionModule {
public:
    static void init();
    static void deinit();
};
