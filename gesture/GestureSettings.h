// The gesture library's tuning values, read from the registry, and the version text it writes there.
#pragma once

#include <cstdint>
#include <string>

struct GestureSettings {
    // Milliseconds.
    uint32_t timeContinuous = 50;
    uint32_t timePanningHold = 400;
    uint32_t timeStopHold = 400;
    // The pen's trace is drawn while gesturing.
    bool traceLine = false;
    // Pixels.
    uint32_t miniRectWidth = 20;
    uint32_t miniRectHeight = 20;
    uint32_t pointsStartMove = 30;
    uint32_t timeStartMove = 700;
    uint32_t lenStartMove = 30;
    // Degrees.
    uint32_t angle1 = 15;
    uint32_t angle2 = 20;
    uint32_t angle3 = 25;
    // 0 leaves the event thread's priority alone.
    uint32_t threadPriority = 0;
    uint32_t yDistance = 120;
    uint32_t clickWidth1 = 18;
    uint32_t clickWidth2 = 20;

    // Reads every value present under the library's key; an absent value, or one outside its accepted range,
    // leaves the one held.
    void read();

    // Writes the version text under the library's key; a key that cannot be made skips it.
    static void writeVersion();
    // "1.00." and the build number.
    static std::string versionText(int buildNumber);
    // The build number of a build made on the day (1-31) of the month (0 for January) of the year at the hour.
    static int buildNumber(int day, int monthIndex, int year, int hour);
    // The build number of this build, from the compiler's date and time.
    static int thisBuildNumber();
};
