// Entry of the process thread table: key and value at once, equal by system thread id.
#pragma once

#include <cstdint>

#include "mbase/Object.h"

class Thread;

class ThreadKey : public Object {
public:
    ThreadKey(uint32_t id, Thread* thread) : id(id), thread(thread) {}

    // Another ThreadKey with the same id.
    bool equals(const Object* other) const override;
    int hashCode() const override { return static_cast<int>(id); }

    uint32_t id;
    Thread* thread;
};
