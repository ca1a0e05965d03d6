// A pointer field that one thread may change while another reads it: every read and write is one atomic access,
// used like the plain pointer it replaces. What it points to must outlive the readers; the pointer alone is safe.
#pragma once

#include <atomic>

template <class T> class AtomicPointer {
public:
    AtomicPointer(T* value = nullptr) : value_(value) {}
    AtomicPointer(const AtomicPointer&) = delete;

    AtomicPointer& operator=(T* value)
    {
        value_.store(value);
        return *this;
    }
    AtomicPointer& operator=(const AtomicPointer& other)
    {
        value_.store(other.load());
        return *this;
    }
    T* load() const { return value_.load(); }
    operator T*() const { return value_.load(); }
    T* operator->() const { return value_.load(); }

private:
    std::atomic<T*> value_;
};
