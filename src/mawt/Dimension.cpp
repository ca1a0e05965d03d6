// An integer size of the toolkit's geometry.
#include "mawt/Dimension.h"

#include "mawt/DrawingClassIds.h"

// Gives sizes value equality: equals compares both fields of whatever reports OID_DIMENSION, and
// hashCode mixes the same two, so equal sizes hash alike.
bool Dimension::instanceof(int classId) const
{
    return classId == OID_DIMENSION || Object::instanceof(classId);
}

bool Dimension::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_DIMENSION))
        return false;
    const Dimension* d = static_cast<const Dimension*>(other);
    return d->width == width && d->height == height;
}

int Dimension::hashCode() const
{
    // Unsigned arithmetic wraps on large values; height 2, width 3 gives 62 ^ 3 = 61.
    return (int)((uint32_t)height * 31u ^ (uint32_t)width);
}
