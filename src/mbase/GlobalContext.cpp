// The global context: one process-wide pointer, the global lock, the singleton slots and the named-object registry.
#include "mbase/GlobalContext.h"

#include <atomic>

#include "mbase/Hashtable.h"
#include "mbase/Singleton.h"
#include "mbase/String.h"

namespace {

// Written at start and end and by each thread entry (with the same value), read from every thread.
std::atomic<GlobalContext*> instance{nullptr};

}  // namespace

GlobalContext::GlobalContext() : registry(new Hashtable(50, 1.5)) {}

GlobalContext::~GlobalContext() {
    clearRegistry();
    delete registry;
}

void GlobalContext::clearRegistry() {
    // The entries are deleted with the lock let go: a destructor may wait for a thread of its own (the tile file
    // cache for its jobs), and every thread's end takes this lock.
    globalLock.lock();
    Hashtable* left = registry;
    registry = new Hashtable(50, 1.5);
    globalLock.unlock();
    left->clear(true, true);
    delete left;
}

GlobalContext* GlobalContext::getInstance() { return instance.load(); }

void GlobalContext::setInstance(GlobalContext* context) { instance.store(context); }

void GlobalContext::putObject(String* key, Object* value) {
    GlobalContext* context = getInstance();
    if (!context || !key) return;
    // The value that leaves is deleted with the lock let go, as in clearRegistry.
    Object* left = nullptr;
    context->globalLock.lock();
    if (value) {
        left = context->registry->put(key, value, true, false);
        if (left == value) left = nullptr;
    } else if (Object* stored = context->registry->get(key)) {
        // The registry owns the given key too, even when it only names an entry to remove. Made the stored
        // key first, it is deleted exactly once, also when it is the very object already stored.
        context->registry->put(key, stored, true, false);
        left = context->registry->remove(key, true, false);
    } else {
        delete key;
    }
    context->globalLock.unlock();
    delete left;
}

void GlobalContext::removeObject(const String& key, bool deleteValue) {
    GlobalContext* context = getInstance();
    if (!context) return;
    context->globalLock.lock();
    Object* left = context->registry->remove(&key, true, false);
    context->globalLock.unlock();
    if (deleteValue) delete left;
}

Object* GlobalContext::getObject(const String& key) {
    GlobalContext* context = getInstance();
    if (!context) return nullptr;
    context->globalLock.lock();
    Object* value = context->registry->get(&key);
    context->globalLock.unlock();
    return value;
}

Singleton* GlobalContext::getSlot(int n) {
    GlobalContext* context = getInstance();
    if (!context || n < FIRST_SLOT || n > LAST_SLOT) return nullptr;
    return context->slots[n];
}

void GlobalContext::setSlot(int n, Singleton* object) {
    GlobalContext* context = getInstance();
    if (!context || n < FIRST_SLOT || n > LAST_SLOT) return;
    context->slots[n] = object;
}
