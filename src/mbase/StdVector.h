// The system's own vector template for plain values and strings: a size, a capacity and an element array, with
// checked access and freed slots overwritten so that a stale read shows.
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "mbase/Assert.h"

// Growth: appending to a full vector raises the capacity to (capacity + 4) * 2. Slots given up by resize (shrinking)
// and removeAt are overwritten with bytes 0x58 after their element is destroyed.
template <class T> class StdVector {
public:
    StdVector() = default;
    // n zero (value-initialised) elements.
    explicit StdVector(int n)
    {
        reserve(n);
        for (int i = 0; i < n; ++i)
            new (slot(i)) T();
        _size = n;
    }
    StdVector(const StdVector& other) { *this = other; }
    StdVector& operator=(const StdVector& other)
    {
        if (this == &other)
            return *this;
        clear();
        reserve(other._size);
        for (int i = 0; i < other._size; ++i)
            new (slot(i)) T(other.data()[i]);
        _size = other._size;
        return *this;
    }
    ~StdVector() { clear(); }

    int size() const { return _size; }
    int capacity() const { return _capacity; }
    T* data() { return reinterpret_cast<T*>(elements); }
    const T* data() const { return reinterpret_cast<const T*>(elements); }

    T& at(int pos)
    {
        MASSERT(pos >= 0);
        MASSERT(pos < _size);
        return data()[pos];
    }
    const T& at(int pos) const
    {
        MASSERT(pos >= 0);
        MASSERT(pos < _size);
        return data()[pos];
    }
    T& operator[](int pos) { return at(pos); }
    const T& operator[](int pos) const { return at(pos); }
    T& back()
    {
        MASSERT(_size > 0);
        return data()[_size - 1];
    }

    // A capacity below the size is a fault; one at least the current capacity moves the elements into a new array
    // of cap elements.
    void reserve(int cap)
    {
        MASSERT(cap >= _size);
        if (cap < _capacity || cap == 0)
            return;
        unsigned char* fresh = new unsigned char[static_cast<size_t>(cap) * sizeof(T)];
        for (int i = 0; i < _size; ++i) {
            new (fresh + static_cast<size_t>(i) * sizeof(T)) T(std::move(data()[i]));
            data()[i].~T();
        }
        delete[] elements;
        elements = fresh;
        _capacity = cap;
    }
    void push_back(const T& value)
    {
        if (_size == _capacity) {
            // value may live in this vector: copied before the array moves.
            T copy(value);
            reserve((_capacity + 4) * 2);
            new (slot(_size)) T(std::move(copy));
        } else {
            new (slot(_size)) T(value);
        }
        ++_size;
    }
    // Growing appends copies of fill; shrinking destroys the tail and overwrites its slots.
    void resize(int n, const T& fill)
    {
        MASSERT(n >= 0);
        if (n > _size) {
            T copy(fill);
            if (n > _capacity)
                reserve(n);
            for (int i = _size; i < n; ++i)
                new (slot(i)) T(copy);
            _size = n;
            return;
        }
        for (int i = n; i < _size; ++i)
            scrub(i);
        _size = n;
    }
    // Shifts the elements after pos down; the vacated last slot is overwritten.
    void removeAt(int pos)
    {
        MASSERT(pos >= 0);
        MASSERT(pos < _size);
        for (int i = pos; i + 1 < _size; ++i)
            data()[i] = std::move(data()[i + 1]);
        scrub(_size - 1);
        --_size;
    }
    // Destroys the elements and frees the array.
    void clear()
    {
        for (int i = 0; i < _size; ++i)
            data()[i].~T();
        delete[] elements;
        elements = nullptr;
        _size = 0;
        _capacity = 0;
    }

private:
    void* slot(int i) { return elements + static_cast<size_t>(i) * sizeof(T); }
    void scrub(int i)
    {
        data()[i].~T();
        std::memset(slot(i), 0x58, sizeof(T));
    }

    int _size = 0;
    unsigned char* elements = nullptr;
    int _capacity = 0;
};
