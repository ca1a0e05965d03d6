// A drive through the demo town for the GPS feeder: the route resampled to one position a second, and its sentences.
#include "support/DemoDrive.h"

#include <cmath>
#include <cstdio>

#include "demo/DemoRouter.h"

namespace {

constexpr double KNOTS_PER_METRE_PER_SECOND = 3600.0 / 1852.0;
constexpr double PI = 3.14159265358979323846;

struct Along {
    double x = 0.0;
    double y = 0.0;
};

// The polyline's points every step metres from its start, its end included.
std::vector<Along> resample(const std::vector<demo::Point>& line, double step)
{
    std::vector<Along> out;
    if (line.empty())
        return out;
    out.push_back({double(line[0].x), double(line[0].y)});
    double carried = 0.0;  // metres since the last sample
    for (size_t i = 1; i < line.size(); i++) {
        const double ax = line[i - 1].x, ay = line[i - 1].y;
        const double dx = line[i].x - ax, dy = line[i].y - ay;
        const double length = std::hypot(dx, dy);
        double at = step - carried;
        for (; at <= length; at += step)
            out.push_back({ax + dx * at / length, ay + dy * at / length});
        carried = length - (at - step);
    }
    const demo::Point& end = line.back();
    if (out.back().x != end.x || out.back().y != end.y)
        out.push_back({double(end.x), double(end.y)});
    return out;
}

// "ddmm.mmmm,N" or "dddmm.mmmm,E" for minutes of arc.
std::string angle(double minutes, int degreeDigits, char positive, char negative)
{
    const char hemisphere = minutes < 0 ? negative : positive;
    const double whole = std::fabs(minutes);
    // Rounded to the sentence's 4 decimals first, so that 59.99999 minutes carry into the degrees.
    const long tenThousandths = std::lround(whole * 10000);
    const long degrees = tenThousandths / (60 * 10000);
    const double rest = double(tenThousandths - degrees * 60 * 10000) / 10000;
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld%07.4f,%c", degreeDigits, degrees, rest, hemisphere);
    return text;
}

}  // namespace

DemoDrive::DemoDrive(const demo::DemoTown& town, const mapservice::MapServiceScript& map)
{
    const int size = demo::DemoTown::SIZE;
    const demo::DemoRouter router(town);
    // Down Harbour Avenue, then right into Birch Street to its second crossing: a turn on the way, which navigation
    // along the drive announces.
    const demo::Route there = router.route({size / 4, size / 4}, {1600, 2000}, demo::RouteMode::CAR);
    std::vector<demo::Point> line = there.points;
    for (size_t i = line.size(); i-- > 1;)
        line.push_back(line[i - 1]);
    const std::vector<Along> samples = resample(line, METRES_PER_SECOND);
    for (size_t i = 0; i < samples.size(); i++) {
        DrivePosition p;
        p.longitude = samples[i].x * map.scaleX + map.originX;
        p.latitude = (map.rasterHeight - samples[i].y) * map.scaleY + map.originY;
        // Heading for the next second's position; the last one, back at the start, for the first.
        const Along& to = samples[(i + 1) % samples.size()];
        const double east = to.x - samples[i].x, north = samples[i].y - to.y;
        const double metres = std::hypot(east, north);
        p.knots = metres * KNOTS_PER_METRE_PER_SECOND;
        double course = std::atan2(east, north) * 180 / PI;
        p.courseDegrees = course < 0 ? course + 360 : course;
        drive.push_back(p);
    }
}

std::string DemoDrive::sentence(const std::string& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= (unsigned char)c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

std::string DemoDrive::sentences(int64_t second, int64_t utcSeconds) const
{
    const int64_t days = utcSeconds / 86400, ofDay = utcSeconds % 86400;
    // The civil date of a day count since 1970 (proleptic Gregorian calendar).
    const int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1), month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    char time[16], date[8];
    std::snprintf(time, sizeof time, "%02d%02d%02d.000", int(ofDay / 3600), int(ofDay / 60 % 60), int(ofDay % 60));
    std::snprintf(date, sizeof date, "%02d%02d%02d", day, month, year % 100);

    if (second < VOID_SECONDS || drive.empty())
        return sentence(std::string("GPRMC,") + time + ",V,,,,,,," + date + ",,,N") +
               sentence(std::string("GPGGA,") + time + ",,,,,0,00,,,M,,M,,");
    const DrivePosition& p = drive[size_t((second - VOID_SECONDS) % int64_t(drive.size()))];
    const std::string lat = angle(p.latitude, 2, 'N', 'S'), lon = angle(p.longitude, 3, 'E', 'W');
    char motion[32];
    std::snprintf(motion, sizeof motion, "%.1f,%.1f", p.knots, p.courseDegrees);
    return sentence("GPRMC," + std::string(time) + ",A," + lat + "," + lon + "," + motion + "," + date + ",,,A") +
           sentence("GPGGA," + std::string(time) + "," + lat + "," + lon + ",1,08,1.0,120.0,M,47.0,M,,");
}
