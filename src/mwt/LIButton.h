// A button made of an optional image part and an optional text part, placed by a ten-number layout; it can size
// itself around them, shifts them while pressed and draws a focus frame.
#pragma once

#include "mwt/Button.h"

class Color;
class Font;
class Label;

class LIButton : public Button {
public:
    LIButton() = default;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void update(Graphics& g, bool force) override;
    // The label's text and font (null keeps the font); a button without a label gets one.
    void setText(const String* text, Font* newFont);

    // Created children.
    Label* label = nullptr;
    Button* image = nullptr;
    int pressShiftX = 0;
    int pressShiftY = 0;
    // Present: a focus frame is drawn.
    Color* focusFrame = nullptr;

private:
    void autoSize();
};
