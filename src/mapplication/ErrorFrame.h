// A frame that shows a fatal message with an "Exit" button; the button or any key ends the program.
#pragma once

#include "mawt/Frame.h"

class NativeButton;

class ErrorFrame : public Frame {
public:
    // 200 x 150, centred on the screen, with the button; shown by its creator.
    ErrorFrame(const String& title, const String& message);
    ~ErrorFrame() override;

    // The message wrapped to the frame's width.
    void paint(Graphics& g) override;
    bool handleEvent(Event& event) override;

    String message;
    NativeButton* exitButton;
};
