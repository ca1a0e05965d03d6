// The kept map view record: its 52 bytes against Python's struct, reading back, cut records, and which values are
// taken back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "mbase/ByteArrayInputStream.h"
#include "mbase/ByteArrayOutputStream.h"
#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"
#include "mwtmaplet/MapViewRecord.h"
#include "support/PythonBytes.h"

namespace {

// Nearly every field has a value of its own, and two are negative, so swapped fields or a lost
// sign show up in the bytes. The same numbers are repeated in PACKED and in the reading test, so
// all three must change together.
MapViewRecord sample()
{
    MapViewRecord r;
    r.tilt = 0.9;
    r.rotation = -2.5;
    r.eyeDistance = 117;
    r.centerX = 123456789;
    r.centerY = -42;
    r.zoomPercent = 37.25;
    r.windowX = 3;
    r.windowY = 25;
    r.windowWidth = 240;
    r.windowHeight = 295;
    return r;
}

// Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function with a
// result. The returned string is a copy of the buffer, taken while both streams still exist.
std::string bytesOf(const MapViewRecord& r)
{
    ByteArrayOutputStream* bytes = new ByteArrayOutputStream;
    DataOutputStream out(bytes, true);
    Exception* err = nullptr;
    r.write(out, err);
    EXPECT_EQ(nullptr, err);
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->size());
}

// The caller passes err as null and deletes whatever exception comes back in it.
bool readFrom(const std::string& bytes, MapViewRecord& r, Exception*& err)
{
    DataInputStream in(new ByteArrayInputStream(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                (int)bytes.size(), false),
                       true);
    return r.read(in, err);
}

// ">" means big-endian without padding: 8+8 for the angles, 3*4 for eye distance and centre, 8 for
// zoom, 4*4 for the window, 52 in all. Native alignment would pad before the zoom, which starts at
// offset 28.
const char* PACKED = "import struct,sys; sys.stdout.buffer.write(struct.pack(\">ddiiidiiii\", "
                     "0.9, -2.5, 117, 123456789, -42, 37.25, 3, 25, 240, 295))";

TEST(MapViewRecord, WritesTheFiftyTwoBytesAsPythonPacksThem)
{
    std::string python = PythonBytes::run(PACKED);
    // Checked first, so that a Python run with no output fails here and not as a difference in the
    // record.
    ASSERT_EQ(52u, python.size());
    EXPECT_EQ(python, bytesOf(sample()));
}

TEST(MapViewRecord, ReadsWhatPythonPacked)
{
    std::string python = PythonBytes::run(PACKED);
    ASSERT_EQ(52u, python.size());
    MapViewRecord r;
    Exception* err = nullptr;
    ASSERT_TRUE(readFrom(python, r, err));
    EXPECT_EQ(nullptr, err);
    // Exact comparison is right here: an 8-byte double survives packing and reading bit for bit.
    EXPECT_EQ(0.9, r.tilt);
    EXPECT_EQ(-2.5, r.rotation);
    EXPECT_EQ(117, r.eyeDistance);
    EXPECT_EQ(123456789, r.centerX);
    EXPECT_EQ(-42, r.centerY);
    EXPECT_EQ(37.25, r.zoomPercent);
    EXPECT_EQ(3, r.windowX);
    EXPECT_EQ(25, r.windowY);
    EXPECT_EQ(240, r.windowWidth);
    EXPECT_EQ(295, r.windowHeight);
}

TEST(MapViewRecord, AFlatViewKeepsZeroAnglesAndTheDerivedEyeDistance)
{
    // A record made without angles: the defaults of a two-dimensional view.
    MapViewRecord flat;
    // The third value, -2, is the only default that isn't zero.
    std::string python = PythonBytes::run("import struct,sys; sys.stdout.buffer.write(struct.pack(\">ddiiidiiii\", "
                                          "0.0, 0.0, -2, 0, 0, 0.0, 0, 0, 0, 0))");
    EXPECT_EQ(python, bytesOf(flat));
}

TEST(MapViewRecord, ACutRecordIsNotRead)
{
    std::string whole = bytesOf(sample());
    // Nothing at all, a cut inside the first double, and one byte short of the last int.
    for (size_t length : {size_t(0), size_t(4), size_t(51)}) {
        MapViewRecord r;
        Exception* err = nullptr;
        EXPECT_FALSE(readFrom(whole.substr(0, length), r, err)) << length << " bytes";
        EXPECT_NE(nullptr, err) << length << " bytes";
        delete err;
    }
    // Bytes after the record are left alone.
    MapViewRecord r;
    Exception* err = nullptr;
    EXPECT_TRUE(readFrom(whole + "tail", r, err));
    // The height is the last field, so 295 shows that the record was read to its end.
    EXPECT_EQ(295, r.windowHeight);
}

TEST(MapViewRecord, OnlyPlausibleViewsAreTakenBack)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The eye distance comes last here, whereas in the record it precedes the centre and the zoom.
    struct Row {
        const char* what;
        double tilt, rotation, zoom;
        int eye;
        bool valid;
    };
    // NaN needs rows of its own because every ordered comparison with it is false, so a test for
    // "below 0 or above 100" would let it through.
    const Row rows[] = {
        {"a tilted view", 0.9, -2.5, 37.25, 117, true},
        {"a flat view", 0, 0, 0, -2, true},
        {"the largest zoom", 0, 0, 100, -2, true},
        {"a tilt that is not a number", nan, 0, 50, -2, false},
        {"an endless heading", 0, inf, 50, -2, false},
        {"a zoom that is not a number", 0, 0, nan, -2, false},
        {"a negative zoom", 0, 0, -0.5, -2, false},
        {"a zoom above 100", 0, 0, 100.5, -2, false},
        {"an eye distance of 0", 0.5, 0, 50, 0, false},
        {"an eye distance that keeps the current one", 0.5, 0, 50, -1, false},
        {"the farthest eye", 0.5, 0, 50, 32768, true},
        {"an eye beyond it", 0.5, 0, 50, 32769, false},
    };
    for (const Row& row : rows) {
        MapViewRecord r;
        r.tilt = row.tilt;
        r.rotation = row.rotation;
        r.zoomPercent = row.zoom;
        r.eyeDistance = row.eye;
        EXPECT_EQ(row.valid, r.viewIsValid()) << row.what;
    }
}

TEST(MapViewRecord, TheWindowMustLieOnTheScreen)
{
    struct Row {
        const char* what;
        int x, y, w, h;
        bool fits;
    };
    // Touching the edge is allowed (0+240 = 240), one pixel over is not (141+100 = 241, 221+100 =
    // 321). In the last row x+w is 4294966000, which wraps to -1296 in 32 bits and would pass a
    // plain "<= 240" check.
    const Row rows[] = {
        {"the whole screen", 0, 0, 240, 320, true},
        {"inside", 3, 25, 200, 200, true},
        {"empty", 10, 10, 0, 100, false},
        {"negative height", 10, 10, 100, -5, false},
        {"left of the screen", -1, 0, 100, 100, false},
        {"past the right edge", 141, 0, 100, 100, false},
        {"past the bottom", 0, 221, 100, 100, false},
        {"sides near the int limit", 2147483000, 0, 2147483000, 10, false},
    };
    for (const Row& row : rows) {
        MapViewRecord r;
        r.windowX = row.x;
        r.windowY = row.y;
        r.windowWidth = row.w;
        r.windowHeight = row.h;
        EXPECT_EQ(row.fits, r.windowFits(240, 320)) << row.what;
    }
}

} // namespace
