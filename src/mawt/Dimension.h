// An integer size of the toolkit's geometry.
#pragma once

#include "mbase/Object.h"

// Holds a mutable width and height, stored unchecked, so zero and negative values are kept.
// Changing either changes hashCode, so a size must not change while it serves as a hash key.
class Dimension : public Object {
public:
    Dimension(int width, int height) : width(width), height(height) {}
    Dimension(const Dimension& other) = default;
    Dimension& operator=(const Dimension& other) = default;

    bool instanceof(int classId) const override;
    bool equals(const Object* other) const override;
    // height * 31 XOR width.
    int hashCode() const override;

    // The caller owns the copy.
    Dimension* clone() const { return new Dimension(*this); }
    void setSize(int w, int h) { width = w; height = h; }

    int width;
    int height;
};
