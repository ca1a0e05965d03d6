// What names a font: family name, style bits, pixel size, angle and whether logical names are mapped.
#pragma once

#include "mbase/Object.h"
#include "mbase/String.h"

class FontDescriptor : public Object {
public:
    static const int BOLD = 1;
    static const int ITALIC = 2;

    FontDescriptor();
    // A null name is the empty name.
    FontDescriptor(const MCHAR* name, int style, int size, int angle, bool mapNames);
    FontDescriptor(const FontDescriptor& other) = default;

    bool instanceof(int classId) const override;
    // Equal style, size, angle, mapNames and name.
    bool equals(const Object* other) const override;
    // size * 3 XOR style XOR the name's hash.
    int hashCode() const override;

    String name;
    int style;
    // Character height in pixels.
    int size;
    // Tenths of a degree.
    int angle;
    bool mapNames;
};
