// The root of every per-process object of the runtime: the global lock, numbered singleton slots and the named-object registry.
#pragma once

#include "mbase/Mutex.h"

class Hashtable;
class Object;
class Singleton;
class String;

class GlobalContext {
public:
    // Fixed slot numbers; the others hold nothing.
    static constexpr int SLOT_SYSTEM = 3;
    static constexpr int SLOT_NET = 4;
    static constexpr int SLOT_UTIL = 5;
    static constexpr int SLOT_COLORS = 6;
    static constexpr int SLOT_WIDGETS = 7;
    static constexpr int SLOT_MAPENGINE = 9;
    static constexpr int SLOT_BITMAP_CONTEXT = 37;
    static constexpr int FIRST_SLOT = 3;
    static constexpr int LAST_SLOT = 39;

    GlobalContext();
    // Deletes every key and value left in the registry; slot objects belong to their owners.
    ~GlobalContext();

    static GlobalContext* getInstance();
    static void setInstance(GlobalContext* context);

    // Stores value under key (both owned by the registry from now on); an equal key's old key and value are
    // deleted; a null value removes the entry and deletes its key and value. A value that leaves is deleted with
    // the global lock let go, as its destructor may wait for a thread whose end takes that lock.
    static void putObject(String* key, Object* value);
    // Removes the entry (key kept by the caller), deleting the stored key and, when asked, the value (with the
    // global lock let go).
    static void removeObject(const String& key, bool deleteValue);
    // The value stored under an equal key, or null.
    static Object* getObject(const String& key);

    // Deletes every key and value of the registry (runtime teardown).
    void clearRegistry();

    // Slot n (3 to 39) of the current context; null outside that range or without a context.
    static Singleton* getSlot(int n);
    static void setSlot(int n, Singleton* object);

    // Re-entrant; guards the registry, the thread table, every log line and the lazy shared tables.
    Mutex globalLock;

    GlobalContext(const GlobalContext&) = delete;
    GlobalContext& operator=(const GlobalContext&) = delete;

private:
    Singleton* slots[LAST_SLOT + 1] = {};
    Hashtable* registry;
};
