// An integer point of the toolkit's geometry.
#include "mawt/Point.h"

#include "mawt/DrawingClassIds.h"

bool Point::instanceof(int classId) const
{
    return classId == OID_POINT || Object::instanceof(classId);
}

bool Point::equals(const Object* other) const
{
    if (!other || !other->instanceof(OID_POINT))
        return false;
    const Point* p = static_cast<const Point*>(other);
    return p->x == x && p->y == y;
}

// Unsigned arithmetic lets large coordinates wrap instead of overflowing a signed int. For x = 3
// and y = 2 the result is 62 XOR 3 = 61.
int Point::hashCode() const
{
    return (int)((uint32_t)y * 31u ^ (uint32_t)x);
}
