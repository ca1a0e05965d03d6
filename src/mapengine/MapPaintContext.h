// What a map painter hands to the shared drawing routines: the canvas (whose point buffers the strokers borrow)
// and the current view; also the bevelled frame, the halo text, the polyline stroker and the arrow stroker.
#pragma once

class Color;
class FontMetrics;
class Graphics;
class MapCanvas;
class MapTransform;
class PointBuffer;
class String;

// Widths are in 1/256 pixel. Without a view the points are screen pixels; with one they are the view's
// focus-relative points (plane offsets in 3D), and outlines are clipped and projected through it.
class MapPaintContext {
public:
    MapPaintContext(MapCanvas* canvas, MapTransform* view) : canvas(canvas), view(view) {}

    void drawPolyline(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, bool fill, bool outline,
                      const Color* fillColour, const Color* outlineColour, bool useView);
    // Filled and outlined in the current colour.
    void drawPolylinePlain(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, bool useView);
    void strokePolylineWith(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, MapTransform* v,
                            PointBuffer& buffer, PointBuffer& work);
    // A filled arrowhead at the middle of (x1, y1)-(x2, y2) pointing to (x2, y2), with a shaft behind it.
    void drawArrow(Graphics* g, int x1, int y1, int x2, int y2, int tag, bool shaft, int width, bool useView);

    // A one-pixel double frame around (x, y, x + width, y + height); the colour is restored.
    static void drawBevelRect(Graphics* g, int x, int y, int width, int height, bool flag);
    // text at (x, y), or centred on x, with a one-pixel halo unless the two colours are equal.
    static void drawHaloString(Graphics* g, const String& text, int x, int y, const Color& haloColour,
                               const Color& textColour, bool centred, FontMetrics* metrics);
    // Turns the polyline into filled outline polygons (widths from 300) or one thin line.
    static void strokePolyline(Graphics* g, const int* xs, const int* ys, int n, int tag, int width, bool fill,
                               bool outline, const Color* fillColour, const Color* outlineColour, MapTransform* v,
                               PointBuffer& buffer, PointBuffer& work);
    static void strokeArrow(Graphics* g, int x1, int y1, int x2, int y2, int tag, bool shaft, int width,
                            MapTransform* v, PointBuffer& buffer, PointBuffer& work);

    MapCanvas* canvas;
    MapTransform* view;
};
