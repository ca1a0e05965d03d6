// The toolkit's event record: input and window changes handed to components, and the widget layer's own events.
#include "mawt/Event.h"

// Builds events through one full constructor that the shorter ones delegate to, with 0 or null for
// whatever they leave out. The consumed flag starts from the id alone; consume() can later set it,
// but just for key ids.
Event::Event(Object* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers, Object* arg)
    : target(target), when(when), id(id), x(x), y(y), nativeKey(nativeKey), key(key), modifiers(modifiers), arg(arg),
      consumed(consumedAtStart(id))
{
}

// The cast from void* cannot adjust the address, so the pointer must have been converted from an
// Object*, not directly from a derived type.
Event::Event(void* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers, Object* arg)
    : Event(static_cast<Object*>(target), when, id, x, y, nativeKey, key, modifiers, arg)
{
}

Event::Event(Object* target, int64_t when, int id, int x, int y, int nativeKey, int key, int modifiers)
    : Event(target, when, id, x, y, nativeKey, key, modifiers, nullptr)
{
}

Event::Event(Object* target, int64_t when, int id, int x, int y) : Event(target, when, id, x, y, 0, 0, 0, nullptr) {}

Event::Event(Object* target, int id, Object* arg) : Event(target, 0, id, 0, 0, 0, 0, 0, arg) {}

bool Event::consumedAtStart(int id)
{
    switch (id) {
    case 201:
    case 203:
    case 204:
    case 205:
    case 701:
    case 702:
    case 1001:
        return true;
    default:
        // Ids 601 to 607 start consumed too; 600 and 608 do not.
        return id >= 601 && id <= 607;
    }
}

void Event::consume()
{
    if (id == KEY_TYPED || id == KEY_PRESSED || id == KEY_RELEASED)
        consumed = true;
}
