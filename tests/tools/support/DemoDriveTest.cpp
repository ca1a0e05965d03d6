// The GPS feeder's drive through the demo town: on its streets, its sentences and their checksums, the void start
// and the loop.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/DemoDrive.h"
#include "support/DemoMapLayers.h"

namespace {

std::vector<std::string> fields(const std::string& sentence)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(sentence.substr(0, sentence.find('*')));
    while (std::getline(in, field, ','))
        out.push_back(field);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(std::string::npos, end) << "every sentence ends its line";
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// "ddmm.mmmm" with its hemisphere as minutes of arc.
double minutes(const std::string& value, const std::string& hemisphere, int degreeDigits)
{
    const double m = std::stoi(value.substr(0, degreeDigits)) * 60 + std::stod(value.substr(degreeDigits));
    return hemisphere == "S" || hemisphere == "W" ? -m : m;
}

double distanceToSegment(double px, double py, const demo::Point& a, const demo::Point& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    double t = squared == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / squared;
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

class DemoDriveTest : public ::testing::Test {
protected:
    DemoDriveTest() { mapservice::serveDemoTown(map, town); }
    const demo::DemoTown town;
    mapservice::MapServiceScript map;
};

// 14 November 2023, 22:13:20 UTC.
constexpr int64_t kUtc = 1700000000;

}  // namespace

TEST(DemoDriveSentence, ChecksumIsTheExclusiveOrOfTheBody)
{
    // The receivers' own handbook example.
    EXPECT_EQ("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
              DemoDrive::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
}

// Every position of a whole loop, read back from its RMC sentence onto the town's raster (metres), lies within
// 10 m of a street the car may use; the drive moves on and never jumps.
TEST_F(DemoDriveTest, EveryPositionLiesOnAStreet)
{
    const DemoDrive drive(town, map);
    const size_t count = drive.positions().size();
    ASSERT_GT(count, 100u) << "a drive of minutes, not seconds";
    double lastX = 0, lastY = 0;
    for (size_t i = 0; i < count; i++) {
        const std::vector<std::string> rmc = fields(lines(drive.sentences(DemoDrive::VOID_SECONDS + i, kUtc))[0]);
        ASSERT_EQ("$GPRMC", rmc[0]);
        ASSERT_EQ("A", rmc[2]);
        const double x = (minutes(rmc[5], rmc[6], 3) - map.originX) / map.scaleX;
        const double y = map.rasterHeight - (minutes(rmc[3], rmc[4], 2) - map.originY) / map.scaleY;
        double nearest = 1e9;
        for (const demo::Street& street : town.streets())
            if (demo::DemoTown::carAllowed(street.kind))
                for (size_t j = 1; j < street.points.size(); j++)
                    nearest = std::fmin(nearest, distanceToSegment(x, y, street.points[j - 1], street.points[j]));
        EXPECT_LE(nearest, 10.0) << "second " << i << " at " << x << ", " << y;
        if (i > 0)
            EXPECT_LE(std::hypot(x - lastX, y - lastY), DemoDrive::METRES_PER_SECOND + 0.5) << "second " << i;
        lastX = x;
        lastY = y;
    }
}

// On the way out the drive heads south-east down the avenue, then turns right once into a street heading south, so
// that navigation along it has a turn to announce; the way back is the same drive turned round.
TEST_F(DemoDriveTest, OnTheWayOutTheDriveTurnsRightOnceFromTheAvenueIntoAStreet)
{
    const DemoDrive drive(town, map);
    const std::vector<DrivePosition>& p = drive.positions();
    const size_t half = p.size() / 2;
    ASSERT_GT(half, 10u);
    EXPECT_NEAR(135.0, p.front().courseDegrees, 1.0) << "south-east";
    EXPECT_NEAR(180.0, p[half - 2].courseDegrees, 1.0) << "south";
    int turns = 0;
    for (size_t i = 1; i + 1 < half; i++) {
        EXPECT_GE(p[i].courseDegrees, p[i - 1].courseDegrees - 1.0) << "second " << i << " turns left";
        turns += std::fabs(p[i].courseDegrees - p[i - 1].courseDegrees) > 1.0;
    }
    EXPECT_GE(turns, 1);
    EXPECT_LE(turns, 2) << "one turn, at most one second across it";
    EXPECT_NEAR(p[half + 2].courseDegrees, 0.0, 1.0) << "back north";
}

// Void sentences while the receiver has no fix, then RMC and GGA with a fix, each with a valid checksum, the time
// and date given; after the last position the drive starts again.
TEST_F(DemoDriveTest, VoidSentencesFirstThenTheDriveInALoop)
{
    const DemoDrive drive(town, map);
    struct Row {
        const char* name;
        int64_t second;
        const char* rmcStatus;
        const char* ggaQuality;
    } rows[] = {
        {"first second", 0, "V", "0"},
        {"last void second", DemoDrive::VOID_SECONDS - 1, "V", "0"},
        {"first fix", DemoDrive::VOID_SECONDS, "A", "1"},
        {"a later fix", DemoDrive::VOID_SECONDS + 57, "A", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::string> sent = lines(drive.sentences(row.second, kUtc));
        ASSERT_EQ(2u, sent.size());
        for (const std::string& s : sent) {
            const size_t star = s.find('*');
            ASSERT_NE(std::string::npos, star);
            EXPECT_EQ(DemoDrive::sentence(s.substr(1, star - 1)), s + "\r\n");
        }
        const std::vector<std::string> rmc = fields(sent[0]), gga = fields(sent[1]);
        EXPECT_EQ("$GPRMC", rmc[0]);
        EXPECT_EQ("221320.000", rmc[1]);
        EXPECT_EQ(row.rmcStatus, rmc[2]);
        EXPECT_EQ("141123", rmc[9]);
        EXPECT_EQ("$GPGGA", gga[0]);
        EXPECT_EQ("221320.000", gga[1]);
        EXPECT_EQ(row.ggaQuality, gga[6]);
    }
    const int64_t loop = (int64_t)drive.positions().size();
    EXPECT_EQ(drive.sentences(DemoDrive::VOID_SECONDS + 5, kUtc),
              drive.sentences(DemoDrive::VOID_SECONDS + 5 + loop, kUtc));
    // There and back again: the loop ends where it began.
    EXPECT_NEAR(drive.positions().front().latitude, drive.positions().back().latitude, 1e-9);
    EXPECT_NEAR(drive.positions().front().longitude, drive.positions().back().longitude, 1e-9);
}
