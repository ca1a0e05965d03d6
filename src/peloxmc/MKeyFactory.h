// The keypad front-end's classes by their skin class names: a name under the client's package that ends with one of
// the keypad class names makes that class.
#pragma once

#include "mbase/String.h"

class Object;

class MKeyFactory {
public:
    // The package of the keypad classes in the skin.
    static constexpr const MCHAR* PACKAGE = u"com.tarnwell.peloxmc.";

    // The keypad class name stands for (the first listed ending it has), or null for another name or package.
    static const MCHAR* classOf(const String& name);
    // A new object of the keypad class name stands for; null when it stands for none or when there is no memory for
    // it.
    static Object* create(const String& name);
};
