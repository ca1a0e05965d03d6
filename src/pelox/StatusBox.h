// A small text box of the status column: a filled, outlined box whose width only grows, with its text inside.
#pragma once

#include <cstdint>

#include "mawt/Color.h"
#include "mbase/String.h"

class Font;
class FontMetrics;
class Graphics;

class StatusBox {
public:
    StatusBox(const Color& background, const Color& textColour);
    ~StatusBox();
    StatusBox(const StatusBox&) = delete;
    StatusBox& operator=(const StatusBox&) = delete;

    // Sizes the box to its text (its width never shrinks) and draws it at (x, y) with graphics.
    void draw(Graphics* graphics);
    // The metrics of the box's font, made with graphics on first use; owned by the box.
    FontMetrics* metricsFor(Graphics* graphics);

    int16_t x = 0;
    int16_t y = 0;
    String text;
    int16_t width = 0;
    int16_t height = 0;
    // Not owned; none draws in the default font.
    Font* font = nullptr;
    Color background;
    Color textColour;

private:
    FontMetrics* metrics = nullptr;
};
