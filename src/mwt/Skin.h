// A widget's parsed skin: its key=value table, image strip, and the rectangles, fonts, colours and child
// declarations read from its typed entries.
#pragma once

#include "mbase/Hashtable.h"
#include "mbase/Object.h"
#include "mbase/Vector.h"

class Color;
class ImageResource;
class Properties;
class SkinRP;
class String;

class Skin : public Object {
public:
    Skin();
    // Deletes the rectangles, the colours, the font keys (the fonts belong to the root panel's cache) and the
    // child declarations.
    ~Skin() override;

    // Parses every "R_", "F_" and "C_" entry of props; fonts come from rp's cache.
    void parseTypedEntries(SkinRP* rp);
    // The colour of the rectangle entry key (red its y, green its width, blue its height), made once; null without
    // such an entry.
    Color* getColor(const String& key);

    Properties* props = nullptr;
    // Key after "R_" to Rectangle.
    Hashtable values;
    // Key after "F_" (or "#DEFAULTFONT") to Font.
    Hashtable fonts;
    // Key to Color.
    Hashtable colours;
    // Of ChildSpec, in the order the table enumerated them.
    Vector children;
    bool ownsImage = false;
    ImageResource* image = nullptr;

    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;
};
