// The automatic-motion controller that also turns and tilts 3D views and fades tilt and heading in a peek.
#pragma once

#include "maplet/AutoModeController.h"

class AutoModeController3D : public AutoModeController {
public:
    explicit AutoModeController3D(MapCanvas* canvas);

    bool instanceof(int id) const override;

    // Speeds in radians per second.
    void startRotation(void* owner, double tiltSpeed, double turnSpeed, int minDuration, int startDelay);

    // Upper limit of the tilt in a rotation; the 3D control writes its own limit into it.
    double maxTilt = 0.7;
    double tiltSpeed = 0;
    double turnSpeed = 0;
    double peekLimit = 0;

protected:
    int step(MapTransform* current, MapTransform* work, int frameTime) override;
};
