// The kept map view record.
#include "mwtmaplet/MapViewRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "mbase/DataInputStream.h"
#include "mbase/DataOutputStream.h"
#include "mbase/Exception.h"

namespace {

// The file holds plain IEEE doubles, not the data stream's own double bits.
void writeIeee(DataOutputStream& out, double d, Exception*& err)
{
    uint64_t bits;
    static_assert(sizeof d == sizeof bits, "IEEE doubles");
    std::memcpy(&bits, &d, sizeof bits);
    // The high word goes first: 1.0 is written as 0x3FF00000, then 0.
    out.writeInt((int)(uint32_t)(bits >> 32), err);
    if (!err)
        out.writeInt((int)(uint32_t)bits, err);
}

} // namespace

void MapViewRecord::write(DataOutputStream& out, Exception*& err) const
{
    // The field order must match read, and the sizes add up to SIZE: 8 + 8 + 3 * 4 + 8 + 4 * 4 =
    // 52. Nothing more is written after an error, so a failed record may be cut short.
    writeIeee(out, tilt, err);
    if (!err)
        writeIeee(out, rotation, err);
    const int middle[] = {eyeDistance, centerX, centerY};
    for (int v : middle)
        if (!err)
            out.writeInt(v, err);
    if (!err)
        writeIeee(out, zoomPercent, err);
    const int window[] = {windowX, windowY, windowWidth, windowHeight};
    for (int v : window)
        if (!err)
            out.writeInt(v, err);
}

bool MapViewRecord::read(DataInputStream& in, Exception*& err)
{
    // The typed reads cannot tell an int of -1 from the end: the record is read whole, then taken apart.
    unsigned char bytes[SIZE];
    // No field is assigned before all 52 bytes are in, so a failed read leaves the record as it
    // was.
    in.readFully(bytes, 0, SIZE, err);
    if (err)
        return false;
    int at = 0;
    auto next32 = [&]() {
        uint32_t v = (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 | (uint32_t)bytes[at + 2] << 8 |
                     (uint32_t)bytes[at + 3];
        at += 4;
        return v;
    };
    auto nextDouble = [&]() {
        // The high word needs its own statement: the operands of | have no fixed order, and each
        // next32 call moves at.
        uint64_t high = next32();
        uint64_t bits = high << 32 | next32();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    tilt = nextDouble();
    rotation = nextDouble();
    // The cast brings back the sign: 0xFFFFFFFE becomes -2, which is DERIVED_EYE.
    eyeDistance = (int32_t)next32();
    centerX = (int32_t)next32();
    centerY = (int32_t)next32();
    zoomPercent = nextDouble();
    windowX = (int32_t)next32();
    windowY = (int32_t)next32();
    windowWidth = (int32_t)next32();
    windowHeight = (int32_t)next32();
    return true;
}

bool MapViewRecord::viewIsValid() const
{
    // NaN has to be caught here, as both zoom comparisons below are false for it and would let it
    // through.
    if (!std::isfinite(tilt) || !std::isfinite(rotation) || !std::isfinite(zoomPercent))
        return false;
    if (zoomPercent < 0 || zoomPercent > 100)
        return false;
    return eyeDistance == DERIVED_EYE || (eyeDistance > 0 && eyeDistance <= MOST_EYE);
}

bool MapViewRecord::windowFits(int screenWidth, int screenHeight) const
{
    if (windowWidth <= 0 || windowHeight <= 0 || windowX < 0 || windowY < 0)
        return false;
    // The sums are taken in 64 bits because a stored windowX near 2147483647 would overflow an
    // int. Touching the edge still fits: 100 + 700 on a screen 800 wide.
    return (int64_t)windowX + windowWidth <= screenWidth && (int64_t)windowY + windowHeight <= screenHeight;
}
