// The colour table of global slot 6: the toolkit, the image factory and the fifteen standard colours.
#pragma once

#include "mawt/Color.h"
#include "mbase/Singleton.h"

class Object;
class Toolkit;

class StandardColors : public Singleton {
public:
    StandardColors();
    ~StandardColors() override = default;

    // Owned; filled by the toolkit's start-up.
    Toolkit* toolkit = nullptr;
    // The prototype that creates the toolkit's images; filled by the bitmap graphics.
    Object* imageFactory = nullptr;

    Color white;
    Color lightGray;
    Color gray;
    Color darkGray;
    Color black;
    Color red;
    Color pink;
    Color orange;
    Color yellow;
    Color green;
    Color magenta;
    Color cyan;
    Color blue;
    // 0, 1, 0: no colour chosen.
    Color unsetMarker;
    // 1, 0, 0: use the parent's colour.
    Color parentMarker;
};
