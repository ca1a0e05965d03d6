// A test widget that counts the animation steps of the root skin panel that reach it.
#pragma once

#include "support/SkinAppRuntime.h"

class StepCounter : public TestLabel {
public:
    void animate(SkinRP* caller) override
    {
        ++steps;
        TestLabel::animate(caller);
    }
    int steps = 0;
};
