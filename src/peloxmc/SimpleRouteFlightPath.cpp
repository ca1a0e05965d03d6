// SimpleRouteFlightPath: the simple flight's generation over the path's points.
#include "peloxmc/SimpleRouteFlightPath.h"

#include "peloxmc/SimpleRouteAnimation.h"

RouteAnimation* SimpleRouteFlightPath::createAnimation(VLKPMap*)
{
    auto* animation = new SimpleRouteAnimation(xs.data(), ys.data(), getPointCount());
    animation->stop = &stopRequested;
    if (animation->generateRouteAnimation() == 0) return animation;
    delete animation;
    return nullptr;
}
