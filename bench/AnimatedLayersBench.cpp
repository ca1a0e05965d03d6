// bench-libs: peloxmrc pelox mwtmaplet maplet mapengine protocol mwt mapplication bitmapgraphics mawt mnet mzip mutil mbase platform
// The animated layers' shapes for one frame 100 ms into the animation: 2,000 moving markers (teardrop outline and
// inner disc turned along their headings and placed with their tips on their positions) and 2,000 dashed lines
// (dash heads and tails placed along five-point screen lines at the frame's offset), beside the same frame with
// the markers turned in plain doubles (a sine and cosine per marker, every point multiplied and rounded).
#include "SideBySide.h"
#include "mapengine/PointBuffer.h"
#include "peloxmrc/TMDMapAnimation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int MARKERS = 2000;
constexpr int LINES = 2000;
constexpr int LINE_POINTS = 5;
constexpr int FRAME_MS = 100;
constexpr double PI = 3.1415927410125732;

// The teardrop in pixels and the inner disc, as the animation's own tables hold them.
constexpr int TEARDROP[27][2] = {{-15, -2}, {-14, -6}, {-12, -9}, {-9, -12}, {-6, -14}, {-2, -15}, {2, -15},
                                 {7, -14},  {10, -13}, {15, -11}, {18, -9},  {21, -7},  {24, -5},  {30, 0},
                                 {30, 0},   {24, 5},   {21, 7},   {18, 9},   {15, 11},  {10, 13},  {7, 14},
                                 {2, 15},   {-2, 15},  {-6, 14},  {-9, 12},  {-12, 9},  {-14, 6}};

struct Marker {
    double x, y, vx, vy;  // pixels, pixels per second
    int heading;
    double size;
};

struct Frame {
    std::vector<Marker> markers;
    std::vector<PointBuffer*> lines;
    std::vector<int> speeds;
    Frame()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> across(0, 480), down(0, 640), speed(-40, 40), size(0.3, 1.0);
        std::uniform_int_distribution<int> heading(0, 359), kmh(0, 120), step(-60, 60);
        for (int i = 0; i < MARKERS; i++)
            markers.push_back({across(random), down(random), speed(random), speed(random), heading(random),
                               size(random)});
        for (int i = 0; i < LINES; i++) {
            PointBuffer* line = new PointBuffer;
            line->ensureCapacity(LINE_POINTS, false);
            int x = static_cast<int>(across(random)), y = static_cast<int>(down(random));
            for (int p = 0; p < LINE_POINTS; p++) {
                line->x[p] = x;
                line->y[p] = y;
                x += step(random);
                y += step(random);
            }
            line->count = LINE_POINTS;
            lines.push_back(line);
            speeds.push_back(kmh(random));
        }
    }
    ~Frame()
    {
        for (PointBuffer* line : lines)
            delete line;
    }
};

// The dashes of every line at the frame's time: the same in both sides.
int64_t dashes(const Frame& f, PointBuffer& heads, PointBuffer& tails)
{
    int64_t sum = 0;
    for (int i = 0; i < LINES; i++) {
        int spacing = TMDMapAnimation::flowSpacing(f.speeds[i], 50.0);
        int64_t shift = TMDMapAnimation::flowShift(f.speeds[i], spacing, FRAME_MS, i);
        if (TMDMapAnimation::placeDashes(*f.lines[i], shift, spacing, heads, tails) && heads.count > 0)
            sum += heads.x[heads.count - 1] + tails.y[0];
    }
    return sum;
}

void BM_AnimationFrameBesideDoubleRotation(benchmark::State& state)
{
    Frame f;
    TMDMapAnimation animation;
    PointBuffer heads, tails;
    std::vector<int> outX(27), outY(27), discX(24), discY(24);
    double discPointX[24], discPointY[24];
    for (int i = 0; i < 24; i++) {
        discPointX[i] = 13.0 * std::cos(PI / 12 * i);
        discPointY[i] = 13.0 * std::sin(PI / 12 * i);
    }
    int64_t sink = 0;
    auto ours = [&] {
        for (const Marker& m : f.markers) {
            int sx = static_cast<int>(m.x + m.vx * FRAME_MS / 1000), sy = static_cast<int>(m.y + m.vy * FRAME_MS / 1000);
            animation.shapeMarker(m.size, (m.heading - 90) * PI / 180.0, sx, sy);
            sink += animation.markerOutline.x[5] + animation.markerDisc.y[7];
        }
        sink += dashes(f, heads, tails);
    };
    auto reference = [&] {
        for (const Marker& m : f.markers) {
            int sx = static_cast<int>(m.x + m.vx * FRAME_MS / 1000), sy = static_cast<int>(m.y + m.vy * FRAME_MS / 1000);
            double r = (m.heading - 90) * PI / 180.0;
            double c = std::cos(r) * m.size, s = std::sin(r) * m.size;
            double hx = sx - 30 * c, hy = sy - 30 * s;
            for (int i = 0; i < 27; i++) {
                outX[i] = static_cast<int>(std::lround(TEARDROP[i][0] * c - TEARDROP[i][1] * s + hx));
                outY[i] = static_cast<int>(std::lround(TEARDROP[i][0] * s + TEARDROP[i][1] * c + hy));
            }
            double dc = std::cos(1.0) * m.size, ds = std::sin(1.0) * m.size;
            for (int i = 0; i < 24; i++) {
                discX[i] = static_cast<int>(discPointX[i] * dc - discPointY[i] * ds) + static_cast<int>(hx);
                discY[i] = static_cast<int>(discPointX[i] * ds + discPointY[i] * dc) + static_cast<int>(hy);
            }
            sink += outX[5] + discY[7];
        }
        sink += dashes(f, heads, tails);
    };
    timeSideBySide(state, "double/ours", ours, reference);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_AnimationFrameBesideDoubleRotation)->Unit(benchmark::kMicrosecond);

}  // namespace
