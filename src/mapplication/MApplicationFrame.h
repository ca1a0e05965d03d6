// The application's top-level frame: keeps its one application component filling the client area and hands it
// the key events.
#pragma once

#include "mawt/Frame.h"

class MApplicationFrame : public Frame {
public:
    MApplicationFrame(const String& title, const Rectangle* bounds);

    void setBounds(int x, int y, int w, int h) override;
    void paint(Graphics& g) override;
    bool handleEvent(Event& event) override;

    // Not owned.
    Component* appComponent = nullptr;

private:
    void fitComponent();
};
