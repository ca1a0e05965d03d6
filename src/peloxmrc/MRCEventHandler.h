// What the map rendering component tells the one party that follows its objects, its view and its commands.
#pragma once

#include "mbase/String.h"

// Installed with MRC::setEventHandler; not owned by the component.
class MRCEventHandler {
public:
    virtual ~MRCEventHandler() = default;

    // Pointer events on a declared object, by its id.
    virtual void objectPressed(const String& id) = 0;
    virtual void objectReleased(const String& id) = 0;
    virtual void objectEntered(const String& id) = 0;
    virtual void objectExited(const String& id) = 0;
    virtual void objectDragged(const String& id) = 0;
    virtual void objectMoved(const String& id) = 0;
    // The view moved by more than threshold pixels, or (with zoomFlag) changed its level.
    virtual void viewChanged(int x1, int y1, int x2, int y2, double scale, bool zoomed) = 0;
    // A command that asked for an answer: code 2 while it waits for the map, 0 once it ran.
    virtual void commandAnswered(int commandId, int code) = 0;

    int threshold = 0;
    bool zoomFlag = false;
};
