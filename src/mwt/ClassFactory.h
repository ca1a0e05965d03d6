// The face of a package's class factory: makes a new object from a class name the package serves.
#pragma once

class Object;
class String;

// Only ever called through this face, never deleted through it: its owner deletes it through its own class.
class ClassFactory {
public:
    // A new object (the caller owns it) when this factory serves className, else null.
    virtual Object* createInstance(const String& className) = 0;

protected:
    ~ClassFactory() = default;
};
