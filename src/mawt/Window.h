// A top-level container with its own focus cycle; shown on request, closed by dispose.
#pragma once

#include "mawt/Container.h"
#include "mbase/String.h"

class Window : public Container {
public:
    // Invisible, a focus-cycle root, with the owner (may be null) as parent.
    explicit Window(Container* owner);

    bool instanceof(int id) const override;

    virtual void toFront();
    virtual void toBack();
    // Hides the window and takes its native window away.
    virtual void dispose();
    virtual void setCursorType(int type);
    virtual int getCursorType();

    // Creates the window on first use; posts 200 when it becomes visible, else brings it to the front.
    void show() override;
    // Posts 202 after the native windows are gone.
    void removeNotify() override;
    void createPeer() override;

    const String& getText() const { return text; }

    String text;
    bool iconified = false;
};
