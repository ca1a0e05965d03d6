// Base of the pens that draw solid lines of one colour and width straight into a DibGraphics' image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mawt/Color.h"

class DibGraphics;

class DibPen {
public:
    DibPen(int kind, DibGraphics* graphics, int width);
    virtual ~DibPen() = default;
    DibPen(const DibPen&) = delete;
    DibPen& operator=(const DibPen&) = delete;

    virtual int setGraphics(DibGraphics* g);
    virtual void setWidth(int w);
    // Converts the colour once to the image's pixel format; answers the converted value.
    virtual uint32_t setColor(const Color* c);
    // User coordinates.
    virtual void drawLine(int x0, int y0, int x1, int y1) = 0;
    // The n - 1 segments through drawLine; n < 2 draws nothing.
    virtual void drawPolyline(const int* xs, const int* ys, int n);
    // Graphics::drawPolylines for the pen: drawPolyline for each line.
    virtual void drawPolylines(const int* runs, size_t size);

    // The pen's pixel value in the image's format.
    uint32_t pixelValue() const;

    int kind;
    DibGraphics* graphics;
    Color colour;
    int width;
    uint32_t pixel32 = 0;
    uint16_t pixel16 = 0;
};
