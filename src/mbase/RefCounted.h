// Base of shared objects: a thread-safe reference count that deletes the object when it reaches zero.
#pragma once

#include <atomic>
#include <cstdint>

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    // Deleting an object that still holds references is a fault: fails the assertion "refCnt==0".
    virtual ~RefCounted();

    // Returns the new count.
    virtual int addRef();
    // True when this call dropped the last reference and deleted the object; the caller must not touch it then.
    virtual bool release();

    int getRefCount() const { return refCnt.load(); }

private:
    std::atomic<int32_t> refCnt{1};
};
