// The slider that turns the map view about the vertical axis or, when its name holds an "X", tilts it; the first
// drag on a flat view makes the map three-dimensional. While the thumb is dragged the canvas is frozen to quick
// draws; the release unfreezes it.
#pragma once

#include "mwt/Slider.h"

class Maplet;
class MapletComponent;

class RotationSlider : public Slider {
public:
    RotationSlider();
    ~RotationSlider() override;
    // Slider set-up and the map context of the nearest map widget above.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // The slider tilts (its name holds an "X") rather than turns.
    bool tilts() const;

    MapletComponent* panel = nullptr;
    Maplet* maplet = nullptr;
    bool dragging = false;
    bool inBaseHandling = false;
    // Depth of slider handlings inside the outer one.
    int nestedHandling = 0;

    RotationSlider(const RotationSlider&) = delete;
    RotationSlider& operator=(const RotationSlider&) = delete;

private:
    // The view turned or tilted to the picked index of the highest.
    void turnTo(int index, int highest);
};
