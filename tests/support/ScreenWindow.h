// The screen of a screenshot test shown in an SDL2 window when the environment asks for it, and saved as a PNG.
#pragma once

#include <string>

class Toolkit;

namespace screenwindow {

// Reads the seconds from the environment variable; above 0 the test clock is cleared and the 480x640 screen goes into
// a window titled title, with its mouse and keys as stylus and keys. Answers the seconds (0: the screen stays in
// memory).
int openIfAsked(const char* variable, const char* title);
// Puts back the 480x640 screen kept in memory.
void resetHeadless();
// Runs the toolkit's message loop for that many seconds, then asks it to quit.
void runFor(Toolkit* toolkit, int seconds);
// Saves the screen as a PNG at the path in the environment variable, or else at fallback, and reads it back: a failed
// save or read, or a size other than 480x640, fails the test.
void savePng(const char* variable, const std::string& fallback);

} // namespace screenwindow
