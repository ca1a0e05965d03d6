// The slider that turns the map view about the vertical axis or, when its name holds an "X", tilts it; the first
// drag on a flat view makes the map three-dimensional. While the thumb is dragged the canvas is frozen to quick
// draws; the release unfreezes it.
#pragma once

#include "mwtmaplet/MapSlider.h"

class RotationSlider : public MapSlider {
public:
    RotationSlider();
    ~RotationSlider() override;

    // The slider tilts (its name holds an "X") rather than turns.
    bool tilts() const;

    bool dragging = false;

    RotationSlider(const RotationSlider&) = delete;
    RotationSlider& operator=(const RotationSlider&) = delete;

protected:
    int handleReport(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    void endDrag() override;

private:
    // The view turned or tilted to the picked index of the highest.
    void turnTo(int index, int highest);
};
