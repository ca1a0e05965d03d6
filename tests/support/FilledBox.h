// Test widget: a widget filled with its skin's background, so that a screenshot shows where it lies.
#pragma once

#include "mawt/Graphics.h"
#include "mwt/MWTComponent.h"

namespace testwidgets {

class FilledBox : public MWTComponent {
public:
    void paint(Graphics& g) override
    {
        if (background) {
            g.setColor(*background);
            g.fillRect(0, 0, bounds.width, bounds.height);
        }
        MWTComponent::paint(g);
    }
};

} // namespace testwidgets
