// The demo town drawn into tiles and windows: raster points mapped to pixels, cut to a margin round the picture in
// floating point (deep zooms put the town millions of pixels away), then filled and stroked by the bitmap graphics.
#include "demo/DemoTileRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "mawt/Color.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mbase/Memory.h"
#include "mtiles/30/TileGrid.h"

namespace {

struct P {
    double x, y;
};

// Points drawn lie within this margin round the picture, so that strokes cut there still cover its edge.
constexpr double MARGIN = 32;

// The box points are cut to.
struct Box {
    double lowX, lowY, highX, highY;
};
// Wider lines are filled as areas: pens are made at most 256 pixels wide, and a band is cut like any area.
constexpr double WIDEST_PEN = 24;

Color rgb(int packed) {
    return Color((packed >> 16) & 255, (packed >> 8) & 255, packed & 255, 255);
}

// The polygon cut to the box (one edge at a time).
std::vector<P> cutPolygon(std::vector<P> points, const Box& box) {
    for (int edge = 0; edge < 4 && !points.empty(); ++edge) {
        auto inside = [edge, &box](const P& p) {
            switch (edge) {
            case 0: return p.x >= box.lowX;
            case 1: return p.x <= box.highX;
            case 2: return p.y >= box.lowY;
            default: return p.y <= box.highY;
            }
        };
        auto crossing = [edge, &box](const P& a, const P& b) {
            const double bound = edge == 0 ? box.lowX : edge == 1 ? box.highX : edge == 2 ? box.lowY : box.highY;
            if (edge < 2) {
                const double t = (bound - a.x) / (b.x - a.x);
                return P{bound, a.y + t * (b.y - a.y)};
            }
            const double t = (bound - a.y) / (b.y - a.y);
            return P{a.x + t * (b.x - a.x), bound};
        };
        std::vector<P> out;
        for (size_t i = 0; i < points.size(); ++i) {
            const P& cur = points[i];
            const P& prev = points[(i + points.size() - 1) % points.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    out.push_back(crossing(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(crossing(prev, cur));
            }
        }
        points.swap(out);
    }
    return points;
}

// The part of segment a-b within the box, false when none (Liang and Barsky's parameters).
bool cutSegment(P& a, P& b, const Box& box) {
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.lowX, box.highX - a.x, a.y - box.lowY, box.highY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    const P from{a.x + t0 * dx, a.y + t0 * dy};
    b = P{a.x + t1 * dx, a.y + t1 * dy};
    a = from;
    return true;
}

int pixel(double v) {
    return static_cast<int>(std::lround(v));
}

struct RoadStyle {
    demo::RoadKind kind;
    double metres;
};

// Drawn from the least to the most important, each over a darker casing (the footpath has none); a palette gives
// their colours in this order.
const RoadStyle ROAD_STYLES[] = {
    {demo::RoadKind::FOOTPATH, 3}, {demo::RoadKind::STREET, 10},   {demo::RoadKind::AVENUE, 14},
    {demo::RoadKind::RING, 16},    {demo::RoadKind::FEEDER, 12},   {demo::RoadKind::MOTORWAY, 20},
};

} // namespace

const DemoTileRenderer::Palette DemoTileRenderer::MAP_COLOURS = {
    0xF2EFE9, 0xC8E6B4, 0xAAD3DF, 0x707070, 0x9A9A9A, {0xC07850, 0xFFFFFF, 0xFFF2AF, 0xFCD68A, 0xE8A0AE, 0xE0788C}};
// Olive fields, dark woods and water, grey asphalt without markings.
const DemoTileRenderer::Palette DemoTileRenderer::AERIAL_COLOURS = {
    0x6B7148, 0x3B5A2B, 0x23414F, 0x4F4A45, 0x4A4A48, {0x8C7A5C, 0x77777A, 0x818184, 0x88888A, 0x7D7D80, 0x929294}};

DemoTileRenderer::DemoTileRenderer(const demo::DemoTown& town, const Placement& placement)
    : town(town), placement(placement) {}

bool DemoTileRenderer::touches(int x, int y, int z) const {
    double west, south, east, north;
    TileGrid::tileBounds(x, y, z, west, south, east, north);
    const double townWest = placement.originX;
    const double townEast = placement.originX + demo::DemoTown::SIZE * placement.scaleX;
    const double townSouth = placement.originY + (placement.rasterHeight - demo::DemoTown::SIZE) * placement.scaleY;
    const double townNorth = placement.originY + placement.rasterHeight * placement.scaleY;
    return west <= townEast && east >= townWest && south <= townNorth && north >= townSouth;
}

std::string DemoTileRenderer::render(int x, int y, int z) const {
    double west, south, east, north;
    TileGrid::tileBounds(x, y, z, west, south, east, north);
    return renderWindow(west, south, east, north, SIDE, SIDE, MAP_COLOURS);
}

std::string DemoTileRenderer::renderWindow(double west, double south, double east, double north, int width,
                                           int height, const Palette& palette) const {
    std::unique_ptr<Image> image(Image::createImage(width, height, 24));
    if (!image)
        return std::string();
    std::unique_ptr<Graphics> g(image->getGraphics(nullptr));
    if (!g)
        return std::string();
    const Box box{-MARGIN, -MARGIN, width + MARGIN, height + MARGIN};
    const double perLon = width / (east - west);
    const double perLat = height / (north - south);
    auto at = [&](const demo::Point& p) {
        const double lon = placement.originX + p.x * placement.scaleX;
        const double lat = placement.originY + (placement.rasterHeight - p.y) * placement.scaleY;
        return P{(lon - west) * perLon, (north - lat) * perLat};
    };
    // A raster unit is a metre on the ground.
    const double pixelsPerMetre = placement.scaleY * perLat;
    auto widthOf = [&](double metres) { return std::max(1.0, metres * pixelsPerMetre); };

    g->setColor(rgb(palette.land));
    g->fillRect(0, 0, width, height);
    auto fillCut = [&](std::vector<P> points) {
        points = cutPolygon(points, box);
        if (points.size() < 3)
            return;
        std::vector<int> xs, ys;
        for (const P& p : points) {
            xs.push_back(pixel(p.x));
            ys.push_back(pixel(p.y));
        }
        g->fillPolygon(xs.data(), ys.data(), static_cast<int>(xs.size()), false);
    };
    // Lines up to the widest pen are drawn with it; wider ones (deep zooms) as filled bands with octagons at their
    // points, cut like any area.
    auto stroke = [&](const std::vector<demo::Point>& line, int colour, double width) {
        Color c = rgb(colour);
        g->setColor(c);
        if (width > WIDEST_PEN) {
            const double half = width / 2;
            for (size_t i = 0; i < line.size(); ++i) {
                const P m = at(line[i]);
                std::vector<P> octagon;
                for (int k = 0; k < 8; ++k) {
                    const double a = (k + 0.5) * std::acos(-1.0) / 4;
                    octagon.push_back(P{m.x + half * std::cos(a), m.y + half * std::sin(a)});
                }
                fillCut(octagon);
                if (i == 0)
                    continue;
                const P a = at(line[i - 1]);
                const double length = std::hypot(m.x - a.x, m.y - a.y);
                if (length == 0)
                    continue;
                const double nx = -(m.y - a.y) / length * half, ny = (m.x - a.x) / length * half;
                fillCut({P{a.x + nx, a.y + ny}, P{m.x + nx, m.y + ny}, P{m.x - nx, m.y - ny}, P{a.x - nx, a.y - ny}});
            }
            return;
        }
        g->setStroke(std::max(1, pixel(width)), &c, 1);
        for (size_t i = 1; i < line.size(); ++i) {
            P a = at(line[i - 1]), b = at(line[i]);
            if (!cutSegment(a, b, box))
                continue;
            const int xs[2] = {pixel(a.x), pixel(b.x)};
            const int ys[2] = {pixel(a.y), pixel(b.y)};
            g->drawPolyline(xs, ys, 2);
        }
    };
    auto fill = [&](const std::vector<demo::Shape>& shapes, int colour) {
        g->setColor(rgb(colour));
        for (const demo::Shape& s : shapes) {
            std::vector<P> points;
            for (const demo::Point& p : s.points)
                points.push_back(at(p));
            fillCut(points);
        }
    };
    fill(town.parks(), palette.park);
    fill(town.waters(), palette.water);
    for (const demo::Shape& rail : town.railways())
        stroke(rail.points, palette.railway, widthOf(4));
    for (size_t k = 0; k < std::size(ROAD_STYLES); ++k) {
        const RoadStyle& style = ROAD_STYLES[k];
        for (int pass = style.kind == demo::RoadKind::FOOTPATH ? 1 : 0; pass < 2; ++pass) {
            for (const demo::Street& s : town.streets()) {
                if (s.kind == style.kind)
                    stroke(s.points, pass == 0 ? palette.casing : palette.roads[k],
                           widthOf(style.metres) + (pass == 0 ? 2 : 0));
            }
        }
    }
    g->flush();
    uint8_t* buffer = nullptr;
    int capacity = 0, length = 0;
    image->encodeGif(buffer, capacity, length);
    std::string bytes(reinterpret_cast<const char*>(buffer), buffer ? static_cast<size_t>(length) : 0);
    mbaseFree(buffer);
    return bytes;
}
