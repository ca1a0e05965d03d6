// The listener base of the map command API.
#include "peloxmrc/MLCAnswerCollector.h"

#include "peloxmrc/PeloxMrcClassIds.h"

bool MLCAnswerCollector::instanceof(int classId) const
{
    return classId == OID_MLCANSWERCOLLECTOR || ListenerSupport::instanceof(classId) || Object::instanceof(classId);
}
