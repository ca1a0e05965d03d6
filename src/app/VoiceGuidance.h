// Spoken guidance along a computed route: turn, join and leave announcements before each maneuver, the U-turn or
// follow-the-road reminder, arrival and the start, end and recalculation sounds, with the backlight kept on.
// Positions are in minutes of arc, latitude first; distances in metres. One for the process: positions arrive on the
// GPS thread while the navigation handlers load, start and stop it on theirs, so one lock guards its state.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/GuidanceManeuver.h"
#include "app/GuidanceRoutePoint.h"
#include "mbase/String.h"
#include "platform/PlatformTypes.h"

class VoiceGuidance {
public:
    // A maneuver of this road kind joins (as the next one) or leaves (as the current one) its road.
    static constexpr int ROAD_KIND_JOIN_OR_LEAVE = 6;
    // Off the route by more than this, or after more U-turn reminders than that, a new route is needed.
    static constexpr double OFF_ROUTE_METRES = 2500.0;
    static constexpr int MAX_U_TURNS = 100;
    // Closer to the destination than this is arrival.
    static constexpr double ARRIVAL_METRES = 70.0;
    // The pause after the arrival sound.
    static constexpr int ARRIVAL_PAUSE_MS = 1000;

    VoiceGuidance() = default;

    static VoiceGuidance& instance();

    // Sounds come from programFolder's "Sound" folder (programFolder ends with its separator); the route is
    // emptied and the heading check may give its reminder at once.
    void reset(const String& programFolder);
    // ignored is the route's further value, which guidance does not use.
    void addManeuver(double latitude, double longitude, int mapX, int mapY, int turn, int ignored, const String& text,
                     int roadKind);
    void addRoutePoint(double latitude, double longitude);
    // Starts guiding the loaded route: legs assigned to maneuvers, backlight held, the start sound played (with
    // sound) and the system power state kept to be set again by stop.
    void start(bool withSound);
    // Ends guiding a route of two or more maneuvers: the route emptied, backlight let go, the power state set back,
    // the end sound played (with sound).
    void stop(bool withSound);
    // One new position while guiding: wakes the phone, finds the leg it is on and plays at most one prompt.
    void update(double latitude, double longitude, int mapX, int mapY);
    // The wake-up and the search for the leg of the position only.
    void findNearestSegment(double latitude, double longitude);
    // The maneuver after the current one: its turn code and position; -1, 0, 0 when there is none.
    void getNextManeuverInfo(int& turn, double& latitude, double& longitude) const;
    bool isArrived() const;
    bool isRecalculationNeeded() const;

    int getCurrentManeuver() const;
    int getUTurnCount() const;
    int getManeuverCount() const;
    // A copy of the maneuver at index, none outside the route.
    std::optional<GuidanceManeuver> getManeuver(int index) const;
    // The maneuver whose leg route point index lies on, -1 for none or an index outside the route.
    int getPointManeuver(int index) const;

    // Euclidean distance of two coordinate pairs.
    static float planarDistance(double x1, double y1, double x2, double y2);
    // The distance of P from the line (not the segment) through A and B; false when A and B coincide. The foot of
    // the perpendicular goes to footX, footY.
    static bool distanceToLine(double px, double py, double ax, double ay, double bx, double by, double& distance,
                               double& footX, double& footY);
    // The initial course in degrees (0 to 360) from the first position to the second, in minutes of arc; 0 when they
    // coincide.
    static double bearing(double longitude1, double latitude1, double longitude2, double latitude2);
    // The great-circle distance of two positions in degrees: statute miles, 'K' kilometres, 'N' nautical miles.
    static double greatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2,
                                      char unit);
    static double degToRad(double degrees) { return degrees * 0.017453292519943295; }
    static double radToDeg(double radians) { return radians * 57.29577951308232; }

    VoiceGuidance(const VoiceGuidance&) = delete;
    VoiceGuidance& operator=(const VoiceGuidance&) = delete;

private:
    // A sound that a call plays once it has let go of the lock, so that a stop never waits for a prompt; an empty
    // path plays nothing.
    struct Sound {
        std::u16string path;
        bool toTheEnd = false;
        int pauseAfterMs = 0;
        void play() const;
    };

    // The distance in metres of two positions in minutes of arc.
    static double metres(double latitude1, double longitude1, double latitude2, double longitude2);

    void assignManeuversToPoints();
    void wakeUp();
    void holdBacklight();
    Sound updateHeld(double latitude, double longitude);
    // Finds the leg nearest to the position; its maneuver becomes current. False without a leg that has one.
    bool findLeg(double latitude, double longitude, double& offRouteMetres);
    // The join and leave prompts' direction at maneuver next: 0 straight on, 2 right, 7 left.
    int joinDirection(double latitude, double longitude, int next) const;
    // The prompt of band (0 for 5000 m ... 6 for 75 m) before cur, or "" when none applies.
    std::u16string bandPrompt(int band, int cur, int next, int direction) const;
    Sound sound(const char16_t* name, bool toTheEnd) const;
    static int64_t nowSeconds();

    // Held by every member function; the functions below public ones run under it.
    mutable std::mutex lock;
    bool arrived = false;
    bool recalculationNeeded = false;
    bool approaching = false;
    bool soundOn = false;
    int uTurnCount = 0;
    int searchStart = 0;
    int pointCount = 0;
    int currentManeuver = -1;

    std::vector<GuidanceManeuver> maneuvers;
    std::vector<GuidanceRoutePoint> points;
    String soundFolder;
    int64_t headingCheckTime = 0;
    double headingReference = 0.0;
    MUWORD backlight = 0;
    std::u16string savedPowerState;
    uint32_t savedPowerFlags = 0;
};
