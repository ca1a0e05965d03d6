// Base of every object kept in a numbered slot of the global context; deleting through it destroys the whole object.
#pragma once

class Singleton {
public:
    Singleton() = default;
    virtual ~Singleton() = default;

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};
