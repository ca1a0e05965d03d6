// The screen of a screenshot test shown in an SDL2 window when the environment asks for it, and saved as a PNG;
// runs of such a window on a virtual X display, driven by xdotool.
#pragma once

#include <string>

class Toolkit;

namespace screenwindow {

// Reads the seconds from the environment variable; above 0 the test clock is cleared and the 480x640 screen goes into
// a window titled title, with its mouse and keys as stylus and keys. Answers the seconds (0: the screen stays in
// memory).
int openIfAsked(const char* variable, const char* title);
// Clears the test clock and puts the 480x640 screen into a window titled title; false when none can be opened.
bool open(const char* title);
// Puts back the 480x640 screen kept in memory.
void resetHeadless();
// Runs the toolkit's message loop for that many seconds, or until the window is closed, then asks it to quit.
void runFor(Toolkit* toolkit, int seconds);
// Saves the screen as a PNG at the path in the environment variable, or else at fallback, and reads it back: a failed
// save or read, or a size other than 480x640, fails the test.
void savePng(const char* variable, const std::string& fallback);

// Empty when xvfb-run and xdotool are there; else why a window test cannot run.
std::string missingXvfb();
// Runs this test binary's test `filter` on a virtual X display of its own (`xvfb-run -a`, 1280x720), with the
// environment variable `variable` set to 1 so that the test knows it runs there; killed after 120 s. Answers its
// exit status (the shell's: 128 + n for a signal, 124 for the time limit) and keeps its output (both streams).
int runUnderXvfb(const std::string& binary, const std::string& filter, const char* variable, std::string& output);
// Runs xdotool with the arguments (at most 10 s), keeping its standard output in output when given; false when it
// fails.
bool xdotool(const std::string& arguments, std::string* output = nullptr);
// The size in pixels of the X window of that id, as xdotool reads it; false when it cannot be read.
bool windowSize(const std::string& window, int& width, int& height);

} // namespace screenwindow
