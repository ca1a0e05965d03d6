// Spoken guidance along a computed route: the leg search, the prompt bands and the heading check.
#include "app/VoiceGuidance.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "mbase/Math.h"
#include "mbase/Stopwatch.h"
#include "platform/os/Clock.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Threads.h"
#include "platform/phone/PowerManager.h"
#include "platform/phone/WaveSound.h"

namespace {

// Distance bands before a maneuver, farthest first.
constexpr int BAND_COUNT = 7;
// Metres to the next maneuver. Each band covers the stretch from its own distance up to the one
// before it, so 700 m lies in the 500 band and anything beyond 5000 m in the first.
constexpr double BAND_METRES[BAND_COUNT] = {5000, 3000, 2000, 1000, 500, 200, 75};
constexpr int BAND_1000 = 3;
constexpr int BAND_500 = 4;
constexpr int BAND_200 = 5;
constexpr int BAND_75 = 6;
constexpr int ARMED = 0;
constexpr int CROSSED = 1;
constexpr int PLAYED = 2;

// Heading check flags, after the bands, and the arrival flag, the last.
constexpr int REMINDER_DUE = 3 * BAND_COUNT;
constexpr int CHECK_STARTED = REMINDER_DUE + 1;
constexpr int CHECK_TIMED = REMINDER_DUE + 2;
constexpr int ARRIVAL_PENDING = GuidanceManeuver::FLAG_COUNT - 1;

constexpr int64_t CHECK_TIMED_SECONDS = 30;
constexpr int64_t REMINDER_SECONDS = 120;

// After this many legs in a row farther than the best one, the search gives up.
constexpr int MAX_MISSES = 20;
// The next search starts this many points before the best leg.
constexpr int SEARCH_BACK = 20;

const char16_t* const BACKLIGHT = u"BKL1:";

// Each band has three flags in a row, so the 500 band, index 4, has its CROSSED flag at 3 * 4 + 1
// = 13. The seven bands fill 0 to 20, and the heading flags follow from 21.
unsigned char& flag(GuidanceManeuver& m, int band, int which) { return m.promptFlags[3 * band + which]; }

bool isRight(int turn) { return turn >= 1 && turn <= 4; }

void debugFailure(const char* what, int code)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s failed: %X\n", what, (unsigned)code);
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    plat::debugOutput(wide.c_str());
}

}  // namespace

VoiceGuidance& VoiceGuidance::instance()
{
    static VoiceGuidance guidance;
    return guidance;
}

void VoiceGuidance::reset(const String& programFolder)
{
    std::lock_guard<std::mutex> held(lock);
    soundFolder = programFolder;
    maneuvers.clear();
    points.clear();
    headingCheckTime = nowSeconds() - REMINDER_SECONDS;
}

void VoiceGuidance::addManeuver(double latitude, double longitude, int mapX, int mapY, int turn, int, const String& text,
                                int roadKind)
{
    std::lock_guard<std::mutex> held(lock);
    GuidanceManeuver m;
    m.latitude = latitude;
    m.longitude = longitude;
    m.mapX = mapX;
    m.mapY = mapY;
    m.turn = turn;
    m.text = text;
    m.roadKind = roadKind;
    maneuvers.push_back(m);
}

void VoiceGuidance::addRoutePoint(double latitude, double longitude)
{
    std::lock_guard<std::mutex> held(lock);
    GuidanceRoutePoint p;
    p.latitude = latitude;
    p.longitude = longitude;
    points.push_back(p);
}

void VoiceGuidance::start(bool withSound)
{
    Sound started;
    {
        std::lock_guard<std::mutex> held(lock);
        approaching = true;
    arrived = false;
    recalculationNeeded = false;
        currentManeuver = -1;
        searchStart = 0;
        uTurnCount = 0;
        pointCount = (int)points.size();
        soundOn = withSound;
        assignManeuversToPoints();
        holdBacklight();
        if (soundOn)
            started = sound(u"nav_started.wav", true);
    }
    // Played after the lock is released: the sound runs to its end, and holding the lock that long
    // would keep position updates and the getters waiting.
    started.play();
    // Kept after the start sound, as the system state is once it has played.
    std::lock_guard<std::mutex> held(lock);
    plat::getSystemPowerState(savedPowerState, savedPowerFlags);
}

void VoiceGuidance::stop(bool withSound)
{
    Sound ended;
    {
        std::lock_guard<std::mutex> held(lock);
        if (maneuvers.size() < 2) {
            currentManeuver = -1;
            return;
        }
        maneuvers.clear();
        points.clear();
        if (backlight != 0) {
            int failure = plat::releasePowerRequirement(backlight);
            if (failure != 0)
                debugFailure("ReleasePowerRequirement", failure);
            backlight = 0;
        }
        plat::setSystemPowerState(savedPowerState, savedPowerFlags);
        if (withSound)
            ended = sound(u"nav_ended.wav", true);
    }
    ended.play();
}

bool VoiceGuidance::isArrived() const
{
    std::lock_guard<std::mutex> held(lock);
    return arrived;
}

bool VoiceGuidance::isRecalculationNeeded() const
{
    std::lock_guard<std::mutex> held(lock);
    return recalculationNeeded;
}

int VoiceGuidance::getCurrentManeuver() const
{
    std::lock_guard<std::mutex> held(lock);
    return currentManeuver;
}

int VoiceGuidance::getUTurnCount() const
{
    std::lock_guard<std::mutex> held(lock);
    return uTurnCount;
}

int VoiceGuidance::getManeuverCount() const
{
    std::lock_guard<std::mutex> held(lock);
    return (int)maneuvers.size();
}

// Hands out a copy, so the caller keeps valid data when another thread clears or extends the
// route.
std::optional<GuidanceManeuver> VoiceGuidance::getManeuver(int index) const
{
    std::lock_guard<std::mutex> held(lock);
    if (index < 0 || index >= (int)maneuvers.size())
        return std::nullopt;
    return maneuvers[index];
}

int VoiceGuidance::getPointManeuver(int index) const
{
    std::lock_guard<std::mutex> held(lock);
    if (index < 0 || index >= (int)points.size())
        return -1;
    return points[index].maneuverIndex;
}

void VoiceGuidance::getNextManeuverInfo(int& turn, double& latitude, double& longitude) const
{
    turn = -1;
    latitude = 0.0;
    longitude = 0.0;
    std::lock_guard<std::mutex> held(lock);
    // The last maneuver has nothing after it, so there, as before the first match, the caller gets
    // turn -1 and the position 0, 0.
    if (currentManeuver < 0 || currentManeuver + 1 >= (int)maneuvers.size())
        return;
    const GuidanceManeuver& next = maneuvers[currentManeuver + 1];
    turn = next.turn;
    latitude = next.latitude;
    longitude = next.longitude;
}

void VoiceGuidance::assignManeuversToPoints()
{
    if (points.empty()) {
        currentManeuver = -1;
        return;
    }
    // Points that carry a maneuver's position match it to a hundredth of a minute.
    auto lastPointAt = [this](const GuidanceManeuver& m) {
        // Positions are in minutes: 3012.3456 gives 301234 and so matches 3012.3412. Of several
        // matching points the last one wins, as found is overwritten.
        const int keyLat = Math::truncate(m.latitude * 100), keyLon = Math::truncate(m.longitude * 100);
        int found = -1;
        for (int j = 0; j < (int)points.size(); j++)
            if (Math::truncate(points[j].latitude * 100) == keyLat &&
                Math::truncate(points[j].longitude * 100) == keyLon)
                found = j;
        return found;
    };
    for (int i = 0; i + 1 < (int)maneuvers.size(); i++) {
        int from = lastPointAt(maneuvers[i]);
        int to = lastPointAt(maneuvers[i + 1]);
        // A maneuver without a point, or a pair whose points do not run forward, assigns nothing.
        if (from < 0 || to < 0 || from >= to)
            continue;
        // The points from one maneuver up to just before the next belong to the first. With
        // maneuvers at points 0, 4 and 9, points 0 to 3 get index 0, points 4 to 8 get 1, and the
        // last point gets 2 below.
        for (int j = from; j < to; j++)
            points[j].maneuverIndex = i;
    }
    points.front().maneuverIndex = 0;
    points.back().maneuverIndex = (int)maneuvers.size() - 1;
}

void VoiceGuidance::holdBacklight()
{
    // Also reached through wakeUp as positions come in. A hold already taken is kept, so one
    // release in stop is enough, and one that failed is tried again at the next position.
    if (backlight != 0)
        return;
    MUWORD handle = 0;
    int failure = plat::setPowerRequirement(BACKLIGHT, plat::DEVICE_POWER_FULL, handle);
    if (failure != 0) {
        debugFailure("SetPowerRequirement", failure);
        return;
    }
    backlight = handle;
}

void VoiceGuidance::wakeUp()
{
    std::u16string name;
    uint32_t flags = 0;
    plat::getSystemPowerState(name, flags);
    if (flags & (plat::POWER_STATE_IDLE | plat::POWER_STATE_SUSPEND | plat::POWER_STATE_UNATTENDED))
        plat::setSystemPowerState(u"", plat::POWER_STATE_ON);
    holdBacklight();
}

bool VoiceGuidance::findLeg(double latitude, double longitude, double& offRouteMetres)
{
    currentManeuver = -1;
    // A best leg near the beginning leaves a negative start: leg 5 gives 5 - 20 = -15, hence 0
    // here, while leg 50 gives 30. The legs kept before the best one allow for a position that
    // falls back.
    if (searchStart < 0)
        searchStart = 0;
    bool found = false;
    double best = 0.0, bestFootLat = 0.0, bestFootLon = 0.0;
    int bestManeuver = -1;
    int misses = 0;
    for (int j = searchStart; j + 1 < (int)points.size(); j++) {
        double distance = 0.0, footLat = 0.0, footLon = 0.0;
        if (!distanceToLine(latitude, longitude, points[j].latitude, points[j].longitude, points[j + 1].latitude,
                            points[j + 1].longitude, distance, footLat, footLon))
            continue;
        if (found && distance >= best) {
            // Twenty misses in a row are tolerated and the 21st ends the search, so a much later
            // part of the route that passes close by is not reached. Each better leg starts the
            // count again, and at equal distance the earlier leg stays.
            if (++misses > MAX_MISSES)
                break;
            continue;
        }
        found = true;
        best = distance;
        bestFootLat = footLat;
        bestFootLon = footLon;
        bestManeuver = points[j].maneuverIndex;
        searchStart = j - SEARCH_BACK;
        misses = 0;
    }
    // A best leg whose point has no maneuver also fails, though searchStart has already moved to
    // it.
    if (!found || bestManeuver < 0)
        return false;
    currentManeuver = bestManeuver;
    // The legs were compared by plane distance in minutes; only the winner's distance is turned
    // into metres, the unit of the off-route limit.
    offRouteMetres = metres(latitude, longitude, bestFootLat, bestFootLon);
    return true;
}

void VoiceGuidance::findNearestSegment(double latitude, double longitude)
{
    // Follows the position without prompts: currentManeuver and searchStart move, while the band
    // flags and the arrival stay as they are.
    std::lock_guard<std::mutex> held(lock);
    wakeUp();
    if (maneuvers.empty())
        return;
    double offRoute = 0.0;
    findLeg(latitude, longitude, offRoute);
}

int VoiceGuidance::joinDirection(double latitude, double longitude, int next) const
{
    // The last maneuver has no course after it, so its own turn is the answer.
    if (next + 1 >= (int)maneuvers.size())
        return maneuvers[next].turn;
    const GuidanceManeuver& n = maneuvers[next];
    const GuidanceManeuver& after = maneuvers[next + 1];
    int b1 = Math::truncate(bearing(longitude, latitude, n.longitude, n.latitude) + 0.5);
    int b2 = Math::truncate(bearing(n.longitude, n.latitude, after.longitude, after.latitude) + 0.5);
    int turn = b2 - b1;
    // A negative difference is made positive: from 350 to 10 degrees gives -340, then 20, a right
    // turn (2); from 10 to 350 gives 340, a left one (7). Less than 10 degrees to either side is
    // straight on.
    if (turn < 0)
        turn += 360;
    if (turn < 10 || turn > 350)
        return 0;
    return turn < 180 ? 2 : 7;
}

std::u16string VoiceGuidance::bandPrompt(int band, int cur, int next, int direction) const
{
    static const char16_t* const JOIN[BAND_COUNT] = {nullptr, nullptr, nullptr, nullptr,
                                                     u"join_500.wav", u"join_200.wav", u"join_now.wav"};
    static const char16_t* const LEAVE[BAND_COUNT] = {u"leave_5k.wav", u"leave_3k.wav", u"leave_2k.wav",
                                                      u"leave_1k.wav", u"leave_500.wav", u"leave_200.wav",
                                                      u"leave_now.wav"};
    static const char16_t* const RIGHT[BAND_COUNT] = {nullptr, nullptr, nullptr, nullptr,
                                                      u"500_right.wav", u"200_right.wav", u"now_right.wav"};
    static const char16_t* const LEFT[BAND_COUNT] = {nullptr, nullptr, nullptr, nullptr,
                                                     u"500_left.wav", u"200_left.wav", u"now_left.wav"};
    const bool joining = maneuvers[next].roadKind == ROAD_KIND_JOIN_OR_LEAVE;
    const bool leaving = maneuvers[cur].roadKind == ROAD_KIND_JOIN_OR_LEAVE;
    // Far bands announce only the leaving.
    if (band <= BAND_1000)
        return leaving ? LEAVE[band] : u"";
    int turn = maneuvers[next].turn;
    // At a join or leave the course from joinDirection replaces the stored turn, and the join or
    // leave prompt is used only when that course is straight on. If both maneuvers are of this
    // kind, joining wins.
    if (joining || leaving) {
        if (direction == 0)
            return joining ? JOIN[band] : LEAVE[band];
        turn = direction;
    }
    if (turn == 0)
        return u"";
    return isRight(turn) ? RIGHT[band] : LEFT[band];
}

void VoiceGuidance::update(double latitude, double longitude, int, int)
{
    Sound prompt;
    {
        std::lock_guard<std::mutex> held(lock);
        // updateHeld needs the lock and only chooses the prompt; it is played after unlocking, so
        // that neither a sound nor the arrival pause holds up other threads.
        prompt = updateHeld(latitude, longitude);
    }
    prompt.play();
}

VoiceGuidance::Sound VoiceGuidance::updateHeld(double latitude, double longitude)
{
    if (arrived)
        return {};
    wakeUp();
    if (maneuvers.empty())
        return {};
    double offRoute = 0.0;
    if (!findLeg(latitude, longitude, offRoute))
        return {};
    const int cur = currentManeuver;
    const int next = cur + 1;
    if (next >= (int)maneuvers.size())
        return {};
    GuidanceManeuver& last = maneuvers.back();
    const int direction = joinDirection(latitude, longitude, next);

    // The U-turn count is set back here so that the same reminders do not ask for a second
    // recalculation. recalculationNeeded itself stays set until start clears it.
    if (uTurnCount > MAX_U_TURNS || offRoute > OFF_ROUTE_METRES) {
        recalculationNeeded = true;
        uTurnCount = 0;
        return soundOn ? sound(u"route_recalc.wav", true) : Sound{};
    }

    const double d = metres(latitude, longitude, maneuvers[next].latitude, maneuvers[next].longitude);
    const double dLast = metres(latitude, longitude, last.latitude, last.longitude);

    // Worked on as a copy and written back at the end. Since next exists, cur is never the last
    // maneuver, so writing the copy back cannot undo a change made through last.
    GuidanceManeuver m = maneuvers[cur];
    for (int band = 0; band < BAND_COUNT; band++) {
        // Only the band around the present distance is armed, and its CROSSED flag is cleared. At
        // 700 m the 500 band is armed; at 480 m it counts as crossed and its prompt is due, while
        // the 200 band is now armed. Guidance that begins at 400 m does not arm the 500 band and
        // so skips its prompt.
        const bool belowUpper = band == 0 || d <= BAND_METRES[band - 1];
        if (d > BAND_METRES[band] && belowUpper) {
            flag(m, band, ARMED) = 1;
            flag(m, band, CROSSED) = 0;
        }
    }
    for (int band = 0; band < BAND_COUNT; band++)
        if (flag(m, band, ARMED) && d <= BAND_METRES[band])
            flag(m, band, CROSSED) = 1;

    // Going straight on, the distance to the destination tells whether the driver still heads for it.
    if (maneuvers[next].turn != 0) {
        // A turn ahead ends the check, so its time counts afresh at the next straight maneuver.
        m.promptFlags[REMINDER_DUE] = m.promptFlags[CHECK_STARTED] = m.promptFlags[CHECK_TIMED] = 0;
    } else if (!m.promptFlags[CHECK_STARTED]) {
        m.promptFlags[CHECK_STARTED] = 1;
        headingCheckTime = nowSeconds();
        // The distance at the start of the check is the reference. With 8000 m noted, 7000 m later
        // means approaching and 8500 m means heading away. The comparison begins after more than
        // 30 seconds, the reminder comes after more than 120.
        headingReference = dLast;
    } else if (nowSeconds() - headingCheckTime > CHECK_TIMED_SECONDS) {
        m.promptFlags[CHECK_TIMED] = 1;
        approaching = headingReference >= dLast;
        if (nowSeconds() - headingCheckTime > REMINDER_SECONDS) {
            m.promptFlags[REMINDER_DUE] = 1;
            m.promptFlags[CHECK_STARTED] = 0;
            headingCheckTime = nowSeconds();
        }
    }

    // The flag lets the arrival happen once. The early return drops the flags in m, which no
    // longer matter because later updates end at the arrived test.
    if (dLast < ARRIVAL_METRES && last.promptFlags[ARRIVAL_PENDING]) {
        last.promptFlags[ARRIVAL_PENDING] = 0;
        arrived = true;
        Sound arrival = soundOn ? sound(u"arrive_dest.wav", true) : Sound{};
        // Set even with the sound off: the path is then empty, but play still waits this long.
        arrival.pauseAfterMs = ARRIVAL_PAUSE_MS;
        return arrival;
    }

    auto due = [&m](int band) {
        // A band speaks when it was armed above its distance, then crossed, and not played before.
        // Arming again does not clear PLAYED, so a band speaks at most once for a maneuver.
        return flag(m, band, ARMED) && flag(m, band, CROSSED) && !flag(m, band, PLAYED);
    };
    auto markPlayed = [&m](int band) {
        flag(m, band, ARMED) = 0;
        flag(m, band, CROSSED) = 0;
        flag(m, band, PLAYED) = 1;
    };
    Sound prompt;
    auto announce = [&](int band) {
        std::u16string name = bandPrompt(band, cur, next, direction);
        if (soundOn && !name.empty())
            prompt = sound(name.c_str(), false);
        // Marked even when nothing was spoken, so that a band without a fitting prompt is not
        // tried again at the next position.
        markPlayed(band);
    };
    // An update gives one prompt at most, and among these three the nearest band goes first. A
    // near prompt also settles the farther ones, which would be out of place after it.
    if (due(BAND_75)) {
        announce(BAND_75);
        markPlayed(BAND_200);
        markPlayed(BAND_500);
    } else if (due(BAND_200)) {
        announce(BAND_200);
        markPlayed(BAND_500);
    } else if (due(BAND_500)) {
        announce(BAND_500);
    } else if (m.roadKind == ROAD_KIND_JOIN_OR_LEAVE) {
        for (int band = BAND_1000; band >= 0; band--)
            if (due(band)) {
                announce(band);
                break;
            }
    } else if (m.promptFlags[REMINDER_DUE]) {
        if (soundOn) {
            if (approaching) {
                prompt = sound(u"follow_road.wav", false);
            } else {
                prompt = sound(u"u_turn.wav", false);
                // Counted only when the reminder is spoken. Once the count exceeds MAX_U_TURNS,
                // the next update that finds a leg asks for a new route.
                uTurnCount++;
            }
        }
        m.promptFlags[REMINDER_DUE] = m.promptFlags[CHECK_STARTED] = m.promptFlags[CHECK_TIMED] = 0;
    }
    maneuvers[cur] = m;
    return prompt;
}

VoiceGuidance::Sound VoiceGuidance::sound(const char16_t* name, bool toTheEnd) const
{
    Sound s;
    s.path.assign(soundFolder.c_str(), soundFolder.length());
    s.path += u"Sound\\";
    s.path += name;
    s.toTheEnd = toTheEnd;
    return s;
}

void VoiceGuidance::Sound::play() const
{
    // A missing file is not reported: guidance goes on silently.
    if (!path.empty())
        plat::playWaveFile(path, toTheEnd);
    if (pauseAfterMs <= 0)
        return;
    // Timed on the platform clock, which tests drive; never longer than the pause in real time either.
    constexpr int SLICE_MS = 10;
    Stopwatch waited;
    for (int slept = 0; slept < pauseAfterMs && waited.elapsed() < pauseAfterMs; slept += SLICE_MS)
        plat::sleepMillis(SLICE_MS);
}

int64_t VoiceGuidance::nowSeconds() { return plat::wallClockMillis() / 1000; }

float VoiceGuidance::planarDistance(double x1, double y1, double x2, double y2)
{
    return (float)std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

bool VoiceGuidance::distanceToLine(double px, double py, double ax, double ay, double bx, double by, double& distance,
                                   double& footX, double& footY)
{
    const double dx = bx - ax, dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0.0)
        return false;
    // The foot of the perpendicular on the line through a and b: t is 0 at a and 1 at b. It is not
    // limited to that range, so the foot may lie beyond either end.
    const double t = ((px - ax) * dx + (py - ay) * dy) / lengthSquared;
    footX = ax + t * dx;
    footY = ay + t * dy;
    distance = std::sqrt((px - footX) * (px - footX) + (py - footY) * (py - footY));
    return true;
}

double VoiceGuidance::bearing(double longitude1, double latitude1, double longitude2, double latitude2)
{
    // Two positions on one latitude still have a course: east or west, near 90 or 270 degrees.
    const double lat1 = degToRad(latitude1 / 60), lat2 = degToRad(latitude2 / 60);
    const double dLon = degToRad((longitude2 - longitude1) / 60);
    double course = radToDeg(std::atan2(std::sin(dLon) * std::cos(lat2),
                                        std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon)));
    // atan2 answers from -180 to 180, so -90, due west, becomes 270.
    return course < 0 ? course + 360 : course;
}

double VoiceGuidance::greatCircleDistance(double latitude1, double longitude1, double latitude2, double longitude2,
                                          char unit)
{
    // Statute miles per degree of a great circle.
    const double milesPerDegree = 69.09;
    const double a = degToRad(latitude1), b = degToRad(latitude2);
    // Rounding can carry the cosine of a zero angle past 1.
    const double c = std::clamp(
        std::sin(a) * std::sin(b) + std::cos(a) * std::cos(b) * std::cos(degToRad(longitude1 - longitude2)), -1.0, 1.0);
    double distance = radToDeg(std::acos(c)) * milesPerDegree;
    // One degree is 69.09 miles, thus about 111.19 km for K and 60 nautical miles for N; any other
    // unit leaves miles.
    if (unit == 'K')
        distance *= 1.609344;
    else if (unit == 'N')
        distance *= 0.8684;
    return std::fabs(distance);
}

double VoiceGuidance::metres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    // The coordinates are minutes, divided by 60 for degrees. One minute of latitude gives 69.09 /
    // 60 * 1.609344 * 1000, about 1853 m.
    return greatCircleDistance(latitude1 / 60, longitude1 / 60, latitude2 / 60, longitude2 / 60, 'K') * 1000;
}
