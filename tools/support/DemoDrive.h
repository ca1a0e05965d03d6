// A drive through the demo town for the GPS feeder: positions one second apart along its streets, there and back
// again, and the NMEA sentences that report them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/DemoTown.h"
#include "support/MapServiceScript.h"

// One second of the drive, in the map service's world coordinates (minutes of arc).
struct DrivePosition {
    double latitude = 0.0;
    double longitude = 0.0;
    // Over the ground, towards the next position.
    double knots = 0.0;
    double courseDegrees = 0.0;
};

class DemoDrive {
public:
    // Seconds of void sentences (no fix yet) before the drive starts.
    static constexpr int VOID_SECONDS = 5;
    // Town metres driven each second (36 km/h).
    static constexpr double METRES_PER_SECOND = 10.0;

    // The car route from the town's north-west quarter along Harbour Avenue and right into Birch Street, and back,
    // placed on the world as map describes the town.
    DemoDrive(const demo::DemoTown& town, const mapservice::MapServiceScript& map);

    const std::vector<DrivePosition>& positions() const { return drive; }
    // The sentences of the feed's second (0 first): void ones first, then the drive in a loop, each an RMC and a GGA
    // sentence with its checksum and line end; utcSeconds (since 1970) is the time they carry.
    std::string sentences(int64_t second, int64_t utcSeconds) const;
    // "$" body "*" checksum "\r\n": the checksum is the exclusive or of body's bytes in two hexadecimal digits.
    static std::string sentence(const std::string& body);

private:
    std::vector<DrivePosition> drive;
};
