// The widget package object of global slot 7: holds the widget class factory while a root skin panel exists.
#pragma once

#include "mbase/Singleton.h"

class MWTClassFactory;
class String;

class MWTPackage : public Singleton {
public:
    MWTPackage() = default;
    ~MWTPackage() override = default;

    // Puts a new package object with no factory into slot 7.
    static void init();
    // Deletes the object of slot 7, when there is one, and empties the slot.
    static void deinit();
    static MWTPackage* getInstance();
    static String getVersion();

    MWTClassFactory* factory = nullptr;
};
