// A rectangle of tile positions at one zoom: first row and column, extent, position count and zoom.
#pragma once

#include "mbase/Object.h"

class TilesArea : public Object {
public:
    TilesArea() = default;
    TilesArea(int x0, int y0, int width, int height, int zoom);

    bool instanceof(int classId) const override;

    void set(int x0, int y0, int width, int height, int zoom);
    void setWidth(int w);
    void setHeight(int h);

    int getY0() const { return y0; }
    int getX0() const { return x0; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Always width x height.
    int getCount() const { return count; }
    int getZoom() const { return zoom; }

    // Column and row of position index (0 to count - 1), walking each row from x0.
    int xAt(int index) const;
    int yAt(int index) const;

    int y0 = 0;
    int x0 = 0;
    int width = 0;
    int height = 0;
    int count = 0;
    int zoom = 0;
};
