// The listener base of the map command API: the records it builds go to its listeners, the map service client.
#pragma once

#include "mbase/Object.h"
#include "mutil/ListenerSupport.h"

// Listeners are told (0, record, 0, 0, 0, 0) with a record that then belongs to them.
class MLCAnswerCollector : public Object, public ListenerSupport {
public:
    MLCAnswerCollector() = default;
    ~MLCAnswerCollector() override = default;

    // Its own id, then the listener support's, then the object's.
    bool instanceof(int classId) const override;
};
