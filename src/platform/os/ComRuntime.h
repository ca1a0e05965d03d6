// The component runtime of the phone: here only its start-up and end per thread, counted so that tests can see that
// every start-up was ended.
#pragma once

namespace plat {

// Starts the component runtime for the calling thread; always succeeds.
bool initializeCom();
// Ends one start-up of initializeCom; an end without a start-up is ignored.
void uninitializeCom();
// Start-ups not yet ended, over all threads.
int comInitializations();

}  // namespace plat
