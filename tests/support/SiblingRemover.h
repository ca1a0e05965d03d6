// A test widget that takes the widgets it was given out of their parents when the pointer moves over it, as a
// handler may do in the middle of a walk over those parents' children.
#pragma once

#include <vector>

#include "mawt/Event.h"
#include "support/SkinAppRuntime.h"

class SiblingRemover : public TestLabel {
public:
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override
    {
        if (id == Event::MOUSE_MOVE) {
            for (MWTComponent* w : doomed)
                w->parent->removeChild(w);
            doomed.clear();
        }
        return TestLabel::handleSkinEvent(id, source, x, y, flag, arg, event);
    }
    std::vector<MWTComponent*> doomed;
};
