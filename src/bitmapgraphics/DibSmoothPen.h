// Anti-aliased pen of width 2 and more: parallel sides and circular caps, each row covered between exact edge
// positions with the partial pixels at both ends blended.
#pragma once

#include <cstdint>

#include "bitmapgraphics/DibPen.h"

class DibSmoothPen : public DibPen {
public:
    DibSmoothPen(DibGraphics* graphics, int width);
    ~DibSmoothPen() override;

    // Rebuilds the cap profile.
    void setWidth(int w) override;
    void drawLine(int x0, int y0, int x1, int y1) override;
    // The pieces along an axis drawn with the format, clip and orientation set up once for the whole polyline.
    void drawPolyline(const int* xs, const int* ys, int n) override;
    // The same for every line of the runs, set up once.
    void drawPolylines(const int* runs, size_t size) override;

    int32_t* profile = nullptr;
    int profileCount = 0;
    const int32_t* tipEntry = nullptr;
    int tipCount = 0;
    // The tip's pixels all lie on its first line.
    bool tipOnOneLine = false;
    // A piece along an axis: its width across in Q15, and the rows at each end whose edges come from the cap
    // although the sides reach them.
    int64_t axisWidth = 0;
    int64_t axisCapRows = 0;

private:
    // lines(line) calls line(xs, ys, n) for each polyline to draw; the pixel format is settled once for them all.
    template <typename Lines>
    void drawLines(const Lines& lines);
    template <int Bits, typename Lines>
    void drawPieces(const Lines& lines);
};
