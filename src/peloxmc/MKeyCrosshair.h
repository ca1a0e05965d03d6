// The keypad map's crosshair: the mark in the middle of the map on which the keys act, a square with ticks for the
// flat map and an arrow for the 3-D view, drawn white under black so that it shows on any map colour.
#pragma once

#include "mwt/MWTComponent.h"

class MapCanvas;

class MKeyCrosshair : public MWTComponent {
public:
    static constexpr int STYLE_PLAIN = 0;
    static constexpr int STYLE_3D = 1;
    // Screens above this many dots per inch get the thicker lines.
    static constexpr int HIGH_RESOLUTION_DPI = 190;

    // The widget's set-up, then the high-resolution flag from the skin's "SCREEN_DPI".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The mark of the style over the widget's bounds.
    void paint(Graphics& g) override;

    void setStyle(int newStyle) { style = newStyle; }
    int getStyle() const { return style; }
    bool isHighResolution() const { return highResolution; }

    // The map canvas the crosshair lies over; set by the panel, not owned.
    MapCanvas* canvas = nullptr;

private:
    void drawMark(Graphics& g);

    int style = STYLE_PLAIN;
    bool highResolution = false;
};
