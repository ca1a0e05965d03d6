// The ways a held widget, or the child of it that the stylus holds, leaves while held, so that the release goes
// elsewhere: for tests of presses that end without their release.
#pragma once

#include "mwt/MWTComponent.h"

enum Away { HIDDEN, TAKEN_OUT, CHILD_TAKEN_OUT };

inline const char* nameOf(Away how)
{
    return how == HIDDEN ? "hidden" : how == TAKEN_OUT ? "taken out of the panel" : "held child taken out";
}

// Sends widget away from parent (or its held child out of it), or brings it back; the caller holds the tree's lock.
inline void setAway(Away how, bool away, MWTComponent* parent, MWTComponent* widget, MWTComponent* held)
{
    if (how == HIDDEN)
        widget->setVisible(!away);
    else if (how == CHILD_TAKEN_OUT && away)
        widget->removeChild(held);
    else if (how == CHILD_TAKEN_OUT)
        widget->addChild(held, -1);
    else if (away)
        parent->removeChild(widget);
    else
        parent->addChild(widget, -1);
}
