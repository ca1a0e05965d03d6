// A static text backed by the system's static control: left (0), centred (1) or right (2).
#pragma once

#include "mawt/Component.h"
#include "mbase/String.h"

class NativeLabel : public Component {
public:
    NativeLabel(const String& text, int alignment);

    bool instanceof(int id) const override;
    void createPeer() override;

    const String& getText() const { return text; }
    // Sets the window's text when it differs.
    void setText(const String& newText);
    void setAlignment(int newAlignment);
    int getAlignment() const { return alignment; }

    int alignment;
    String text;
};
