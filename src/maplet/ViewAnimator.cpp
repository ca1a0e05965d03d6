// Flight time and frame views of an animated view change.
#include "maplet/ViewAnimator.h"

#include <cmath>

#include "maplet/MapletClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/ViewMath.h"
#include "mbase/Math.h"

namespace {

constexpr double PI = MapTransform::PI;

// Answers 0 for a view without canvas, so a detached view flies without a size factor.
int canvasWidth(MapTransform* v) { return v->canvas ? v->canvas->width.load() : 0; }
int canvasHeight(MapTransform* v) { return v->canvas ? v->canvas->height.load() : 0; }

}  // namespace

bool ViewAnimator::instanceof(int id) const { return id == OID_VIEWANIMATOR || Listener::instanceof(id); }

int ViewAnimator::notification(ListenerSupport*, MWORD w1, MWORD w2, MWORD, MWORD w4, MWORD w5, MWORD)
{
    auto* views = reinterpret_cast<MapCanvas::ViewPair*>(w2);
    if (!views)
        return 0;
    if (w1 == 30)
        return start(views);
    if (w1 == 31 && w5 != 0) {
        frame(views, (double)(intptr_t)w4 / (double)(intptr_t)w5);
        return 0;
    }
    return 0;
}

int ViewAnimator::start(MapCanvas::ViewPair* views)
{
    MapTransform* from = views->from;
    MapTransform* to = views->to;
    double dx = (double)to->centerX - from->centerX;
    double dy = (double)to->centerY - from->centerY;
    // Bounds from the service may span the whole int range: a flight across them is longer than an int holds.
    distance = ViewMath::truncInt(std::sqrt(dx * dx + dy * dy));
    int d = nextDuration > 0 ? nextDuration : duration;
    easing = nextEasing;
    nextEasing = 1;
    nextDuration = 0;
    if (easing == 0)
        return d;
    double screen = (double)from->screenToMapLength(canvasWidth(from)) + to->screenToMapLength(canvasHeight(to));
    double f = (screen > 0 ? distance / screen / 3 : 0) + std::fabs(from->getZoomPercent() - to->getZoomPercent()) / 30 + 1;
    if (f > 2.5)
        f = 2.5;
    // The base time comes from the skin: a long one stretched by the factor stops at the end of the int range.
    return ViewMath::truncInt(d * f);
}

void ViewAnimator::frame(MapCanvas::ViewPair* views, double t)
{
    MapTransform* from = views->from;
    MapTransform* to = views->to;
    double p;
    if (easing == 1)
        p = 0.5 - 0.5 * std::sin((t + 0.5) * PI);
    else if (easing == 2)
        p = std::sqrt(t);
    else if (easing == 3)
        p = t * t;
    else
        p = t;
    progress = p;
    double zoomFrom = from->getZoomPercent();
    double zoomTo = to->getZoomPercent();
    bool zoomingIn = zoomTo - zoomFrom > 0.1;
    bool zoomingOut = zoomFrom - zoomTo > 0.1;
    int swing = from->intersects(to) ? 0 : (int)(distance * std::sin(p * PI)) / 2;
    double q;
    if (easing == 0)
        q = p;
    else if (zoomingOut)
        q = 1 - std::sin((p + 1) * PI / 2);
    else
        q = std::sin(p * PI / 2);
    double z = zoomingIn ? 1 - std::sin((p + 1) * PI / 2) : std::sin(p * PI / 2);
    zoomEase = z;
    // The way between the centres may be longer than an int holds; each frame's centre lies on it, the part of the
    // way cut towards zero as before.
    int x = Math::clampToInt(from->centerX + ViewMath::truncLong(((double)to->centerX - from->centerX) * q));
    int y = Math::clampToInt(from->centerY + ViewMath::truncLong(((double)to->centerY - from->centerY) * q));
    // A large raster seen whole is wider than the int range: the sizes are taken in doubles and stop at its end.
    double a = (double)ViewMath::truncInt(from->screenToMapLength(canvasWidth(from)) / from->getAspectFactor());
    double b = to->screenToMapLength(canvasWidth(to)) / to->getAspectFactor();
    double w = a + ViewMath::truncInt((b - a) * z);
    double c = from->screenToMapLength(canvasHeight(from));
    double e = to->screenToMapLength(canvasHeight(to));
    double h = c + ViewMath::truncInt((e - c) * z);
    MapTransform* view = to->clone();
    view->quickPaint = 2;
    view->zoomToSize(ViewMath::truncInt(w + swing), ViewMath::truncInt(h + swing));
    view->setCenter(x, y);
    views->frame = view;
}
