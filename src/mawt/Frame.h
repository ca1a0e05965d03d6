// The application's top-level window with a title; closing it ends the message loop.
#pragma once

#include "mawt/Window.h"

class Rectangle;

class Frame : public Window {
public:
    // 100 x 100 at 0, 0, or the bounds given; white; invisible.
    Frame(const String& title, int styleFlags, const Rectangle* bounds = nullptr);

    bool instanceof(int id) const override;
    // The window closed (202) ends the message loop.
    bool handleEvent(Event& event) override;
    void createPeer() override;
    int getCursorType() override;

    virtual bool maximize();
    virtual bool minimize();
    virtual bool restore();
    // The client area as (0, 0, width, height); all 0 without window.
    virtual void getClientBounds(Rectangle& out);

    const String& getTitle() const { return title; }
    void setTitle(const String& newTitle);
    bool isResizable() const { return resizable; }
    void setResizable(bool on) { resizable = on; }
    void setStyleFlag() { styleFlags = 1; }

    String title;
    bool resizable = true;
    int cursorType = 0;
    int styleFlags;
    int reserved = 0;
};
