// Slow, obvious per-pixel references for the rasterisers: closed-form Bresenham points, pixel discs and row spans,
// painted into a plain array of raw pixel words the size of the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

struct RasterReference {
    int width, height;
    std::vector<uint32_t> pixels;
    // The clip box (right and bottom exclusive).
    int left, top, right, bottom;

    RasterReference(int w, int h, uint32_t background) : width(w), height(h), pixels((size_t)w * h, background)
    {
        left = top = 0;
        right = w;
        bottom = h;
    }
    void clip(int l, int t, int r, int b)
    {
        left = l, top = t, right = r, bottom = b;
    }
    bool inClip(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    void set(int64_t x, int64_t y, uint32_t v)
    {
        if (inClip(x, y))
            pixels[(size_t)y * width + (size_t)x] = v;
    }

    // The points a Bresenham walk from (x0, y0) visits, end excluded: point i lies i steps along the major axis
    // and floor((major / 2 + i * minor) / major) steps along the minor one.
    static std::vector<std::pair<int64_t, int64_t>> bresenham(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                                              bool withEnd)
    {
        std::vector<std::pair<int64_t, int64_t>> out;
        int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
        int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
        bool xMajor = dx >= dy;
        int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        for (int64_t i = 0; i < major + (withEnd ? 1 : 0); i++) {
            int64_t m = major == 0 ? 0 : ((major >> 1) + i * minor) / major;
            out.push_back(xMajor ? std::make_pair(x0 + i * sx, y0 + m * sy) : std::make_pair(x0 + m * sx, y0 + i * sy));
        }
        return out;
    }

    // The centres a disc sweeps through: the Bresenham points with the end, and at each minor step the corner
    // point where the minor move is made before the major one (the sweep is 4-connected).
    static std::vector<std::pair<int64_t, int64_t>> sweep(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        auto points = bresenham(x0, y0, x1, y1, true);
        std::vector<std::pair<int64_t, int64_t>> out;
        bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
        for (size_t i = 0; i < points.size(); i++) {
            if (i > 0) {
                auto a = points[i - 1], b = points[i];
                if (a.first != b.first && a.second != b.second)
                    out.push_back(xMajor ? std::make_pair(a.first, b.second) : std::make_pair(b.first, a.second));
            }
            out.push_back(points[i]);
        }
        return out;
    }

    // Half-widths per row offset -r..r of the midpoint-circle disc of radius r (index r + dy).
    static std::vector<int> discRows(int r)
    {
        std::vector<int> half(2 * (size_t)r + 1, -1);
        auto mark = [&](int x, int y) {
            for (int sy : {-1, 1}) {
                int row = r + sy * y;
                half[row] = std::max(half[row], x);
            }
        };
        int x = 0, y = r, d = 1 - r;
        while (x <= y) {
            mark(x, y);
            mark(y, x);
            if (d < 0) {
                d += 2 * x + 3;
            } else {
                d += 2 * (x - y) + 5;
                y--;
            }
            x++;
        }
        return half;
    }

    // Row spans of the union of discs centred on the given points, painted once per row.
    void paintDiscs(const std::vector<std::pair<int64_t, int64_t>>& centres, int r, uint32_t v)
    {
        std::vector<int> half = discRows(r);
        std::map<int64_t, std::pair<int64_t, int64_t>> spans;
        for (auto c : centres) {
            for (int dy = -r; dy <= r; dy++) {
                int64_t row = c.second + dy;
                int64_t lo = c.first - half[r + dy], hi = c.first + half[r + dy];
                auto it = spans.find(row);
                if (it == spans.end())
                    spans[row] = {lo, hi};
                else
                    it->second = {std::min(it->second.first, lo), std::max(it->second.second, hi)};
            }
        }
        for (auto& s : spans)
            for (int64_t x = std::max<int64_t>(s.second.first, left); x <= std::min<int64_t>(s.second.second, right - 1); x++)
                set(x, s.first, v);
    }
};
