// The view animator that also turns and tilts 3D views, optionally towards the direction of flight.
#pragma once

#include "maplet/ViewAnimator.h"

class ViewAnimator3D : public ViewAnimator {
public:
    ViewAnimator3D() = default;

    bool instanceof(int id) const override;

    // Heading of the line from the destination's centre to the source's centre.
    double flightHeading = 0;
    // Lets the heading swing towards flightHeading while the flight swings out.
    bool turnToFlight = true;

protected:
    int start(MapCanvas::ViewPair* views) override;
    void frame(MapCanvas::ViewPair* views, double t) override;
};
