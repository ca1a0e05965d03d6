// The toolkit's event record: input and window changes handed to components, and the widget layer's own events.
#pragma once

#include <cstdint>

class Object;

class Event {
public:
    // Event ids the toolkit produces.
    enum {
        WINDOW_OPENED = 200,
        WINDOW_CLOSING = 201,
        WINDOW_CLOSED = 202,
        WINDOW_ICONIFIED = 203,
        WINDOW_DEICONIFIED = 204,
        WINDOW_RESIZED = 206,
        WINDOW_DEACTIVATED = 208,
        WINDOW_ACTIVATED = 209,
        KEY_TYPED = 400,
        KEY_PRESSED = 401,
        KEY_RELEASED = 402,
        MOUSE_DOWN = 501,
        MOUSE_UP = 502,
        MOUSE_MOVE = 503,
        MOUSE_ENTER = 504,
        MOUSE_EXIT = 505,
        MOUSE_DRAG = 506,
        LIST_SELECT = 701,
        APPLICATION_MESSAGE = 1000,
        ACTION = 1001,
        GOT_FOCUS = 1004,
        LOST_FOCUS = 1005,
        WINDOW_NOTIFICATION = 1100,
        DISPLAY_RESET = 1101,
        COMMAND_NOTIFICATION = 1102,
    };
    // Modifier bits.
    enum { SHIFT_MASK = 1, CTRL_MASK = 2, META_MASK = 4, ALT_MASK = 8 };

    Event(Object* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers, Object* arg);
    Event(void* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers, Object* arg);
    Event(Object* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers);
    Event(Object* target, int64_t when, int id, int x, int y);
    Event(Object* target, int id, Object* arg);

    void translate(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool isShiftDown() const { return (modifiers & SHIFT_MASK) != 0; }
    bool isControlDown() const { return (modifiers & CTRL_MASK) != 0; }
    bool isMetaDown() const { return (modifiers & META_MASK) != 0; }
    // Marks key events (400 to 402) as consumed; other events keep their flag.
    void consume();
    bool isConsumed() const { return consumed; }

    // The component the event is posted to first; not owned.
    Object* target;
    // Milliseconds since 1970 for input events, else 0.
    int64_t when;
    int id;
    // In the target's coordinates, moved into the parent's while the event climbs; two values for 206 and 1000.
    int x;
    int y;
    // The system's virtual key (the character for 400).
    int nativeKey;
    // The toolkit's key code; 0 for 400.
    int key;
    int modifiers;
    // 1 for a single press or release, 2 for the press of a double click, else 0.
    int clickCount = 0;
    // Not owned.
    Object* arg;
    void* reserved = nullptr;
    bool consumed;

private:
    static bool consumedAtStart(int id);
};
