// 3D flights: heading, tilt and eye distance follow the size change; the heading may swing towards the flight.
#include "maplet/ViewAnimator3D.h"

#include <cmath>

#include "maplet/MapletClassIds.h"
#include "mapengine/MapView.h"
#include "mapengine/MapViewClassIds.h"

namespace {

// Adds heading, tilt and eye distance to the flight that the base class computes. start stores the
// bearing between the two centres and leaves the flight time to the base; frame lets the base
// build the frame view, then rotates that view by the base's progress and zoomEase. When the
// destination is not a 3D view, both do just the base's work.
constexpr double PI = MapTransform::PI;

// fmod keeps the sign of the angle, so a negative rest is lifted by one turn: -PI/2 becomes 3
// PI/2.
double inFullTurn(double angle)
{
    angle = std::fmod(angle, 2 * PI);
    return angle < 0 ? angle + 2 * PI : angle;
}

}  // namespace

bool ViewAnimator3D::instanceof(int id) const { return id == OID_VIEWANIMATOR3D || ViewAnimator::instanceof(id); }

int ViewAnimator3D::start(MapCanvas::ViewPair* views)
{
    MapTransform* from = views->from;
    MapTransform* to = views->to;
    if (!to->instanceof(OID_MAPVIEW3D))
        return ViewAnimator::start(views);
    if (from->centerX == to->centerX && from->centerY == to->centerY)
        flightHeading = 0;
    else
        flightHeading = std::atan2((double)from->centerX - to->centerX, (double)from->centerY - to->centerY);
    return ViewAnimator::start(views);
}

void ViewAnimator3D::frame(MapCanvas::ViewPair* views, double t)
{
    ViewAnimator::frame(views, t);
    MapTransform* from = views->from;
    if (!views->to->instanceof(OID_MAPVIEW3D) || !views->frame)
        return;
    auto* to = static_cast<MapView*>(views->to);
    // Zero at both ends and 1 halfway, so the flight starts and lands on the views' own headings.
    double s3 = turnToFlight && !from->intersects(to) ? std::sin(progress * PI) : 0;
    double headingFrom = 0, tiltFrom = 0;
    double eyeFrom = to->eyeDistance;
    if (from->instanceof(OID_MAPVIEW3D)) {
        auto* f = static_cast<MapView*>(from);
        headingFrom = f->getRotationZ();
        tiltFrom = f->getRotationX();
        eyeFrom = f->eyeDistance;
    }
    headingFrom = inFullTurn(headingFrom);
    double headingTo = inFullTurn(to->getRotationZ());
    // The shorter way round.
    if (headingTo - headingFrom < -PI)
        headingFrom -= 2 * PI;
    else if (headingTo - headingFrom > PI)
        headingFrom += 2 * PI;
    double z = zoomEase;
    double heading = headingFrom + (headingTo - headingFrom) * z;
    heading = heading * (1 - s3) + flightHeading * s3;
    double tilt = tiltFrom + (to->getRotationX() - tiltFrom) * z;
    int eye = (int)(eyeFrom + (to->eyeDistance - eyeFrom) * z);
    auto* view = static_cast<MapView*>(views->frame);
    view->setRotationX(tilt, eye);
    view->setRotationZ(heading);
}
