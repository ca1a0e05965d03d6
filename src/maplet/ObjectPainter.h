// The face through which an object picked on the map takes the input events meant for it.
#pragma once

class VLKObject;

// Only ever called through this face, never deleted through it.
class ObjectPainter {
public:
    virtual bool instanceof(int classId) const;
    // x, y: the pick point; 504 and 505 say the pointer entered and left the object. Non-zero when consumed.
    virtual int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                                  int modifiers) = 0;
    // A key event (401 down, 402 up; the mapped key code) for the object; non-zero when consumed. Handlers that
    // take no keys keep this answer: 0.
    virtual int handleKeyEvent(VLKObject* object, int eventId, int key, int modifiers);

protected:
    ~ObjectPainter() = default;
};
