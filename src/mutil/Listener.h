// A receiver of notifications from a ListenerSupport.
#pragma once

#include "platform/PlatformTypes.h"

class ListenerSupport;

class Listener {
public:
    virtual ~Listener() = default;
    virtual bool instanceof(int id) const;
    // source: the notifying list; the six words as the source defines them. Answers are summed by the source.
    virtual int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5,
                             MWORD w6) = 0;
};
