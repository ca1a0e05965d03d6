// A dialog's layout in dialog units: its size, font and style, and each control's class, text, style and place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/PlatformTypes.h"

struct DialogControl {
    int id;
    const MCHAR* className;
    const MCHAR* text;
    // The control's own style bits (the child and visible styles are added).
    uint32_t style;
    int x, y, width, height;
};

class DialogTemplate {
public:
    DialogTemplate(int id, int width, int height, const MCHAR* fontFace, int pointSize, uint32_t style,
                   std::vector<DialogControl> controls)
        : id_(id), width_(width), height_(height), fontFace_(fontFace), pointSize_(pointSize), style_(style),
          controls_(std::move(controls))
    {
    }

    int id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const MCHAR* fontFace() const { return fontFace_; }
    int pointSize() const { return pointSize_; }
    uint32_t style() const { return style_; }
    const std::vector<DialogControl>& controls() const { return controls_; }
    // The control of that id, or null.
    const DialogControl* control(int id) const;

private:
    int id_;
    int width_;
    int height_;
    const MCHAR* fontFace_;
    int pointSize_;
    uint32_t style_;
    std::vector<DialogControl> controls_;
};
