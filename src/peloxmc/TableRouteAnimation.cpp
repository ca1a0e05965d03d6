// TableRouteAnimation: camera and look-at simulation over the flight path's points.
#include "peloxmc/TableRouteAnimation.h"

#include <algorithm>
#include <cmath>

#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "peloxmc/RouteFlightPath.h"

namespace {

void logError(const String& text) { Log::getLog()->log(text, 4); }

// The camera's smoothed direction carries it past a corner before it turns: at a corner on an end of the int range
// (the service's points may lie anywhere in it) it stays on that end.
int rounded(double v) { return ViewMath::truncInt(std::floor(v + 0.5)); }

}  // namespace

TableRouteAnimation::TableRouteAnimation(RouteFlightPath* path, VLKPMap* map) : path(path), map(map) {}

double TableRouteAnimation::metres(int x1, int y1, int x2, int y2) const
{
    if (map) return map->getDistance(x1, y1, x2, y2);
    return std::hypot(double(x2) - x1, double(y2) - y1);
}

double TableRouteAnimation::speedOf(int point)
{
    const double s = path->getSpeedClass(point);
    return path->isStreetChangeAhead(point) ? s / 2 : s;
}

template <class F> bool TableRouteAnimation::simulate(int passBase, int passSpan, F onStep)
{
    const std::vector<int>& px = path->xs;
    const std::vector<int>& py = path->ys;
    const int n = path->getPointCount();
    double cx = px[0];
    double cy = py[0];
    double v = 1.0;
    double dx = 0.0;
    double dy = 0.0;
    for (int i = 1; i < n;) {
        if (stopped()) return false;
        if (i % 10 == 0) reportProgress(passBase + passSpan * i / n);
        const double s = speedOf(i);
        if (v < s - 1)
            v += 0.005 * s;
        else if (v > s + 1)
            v -= 0.4 * s;
        const double tx = px[i] - cx;
        const double ty = py[i] - cy;
        const double ndx = 0.8 * dx + 0.19999999999999996 * tx;
        const double ndy = 0.8 * dy + 0.19999999999999996 * ty;
        const double distance = std::hypot(tx, ty);
        const bool last = i == n - 1;
        if (distance <= 5.000000000000001 * v && !(last && distance > 2 * v)) {
            ++i;
            continue;
        }
        // The smoothed direction, or straight at the target in the rare case it cancels out.
        const double length = std::hypot(ndx, ndy);
        const double ux = length > 0 ? ndx / length : tx / distance;
        const double uy = length > 0 ? ndy / length : ty / distance;
        cx = rounded(cx + ux * v);
        cy = rounded(cy + uy * v);
        dx = ndx;
        dy = ndy;
        if (!onStep(static_cast<int>(cx), static_cast<int>(cy), i)) return true;
    }
    return true;
}

int TableRouteAnimation::generateRouteAnimation()
{
    const double routeLength = path->getRouteLength();
    if (routeLength == 0) {
        logError(String(u"M3DRouteControl::generateRouteAnimation called while routeLength==0"));
        return 1;
    }
    logError(String(u"M3DRouteControl::generateRouteAnimation routeLength = ") + routeLength);
    const std::vector<int>& px = path->xs;
    const std::vector<int>& py = path->ys;
    const int n = path->getPointCount();

    int count = 1;
    double raster = 0.0;
    double totalMetres = 0.0;
    int lx = px[0];
    int ly = py[0];
    const bool simulated = simulate(0, 20, [&](int x, int y, int) {
        ++count;
        raster += std::hypot(double(x) - lx, double(y) - ly);
        totalMetres += metres(lx, ly, x, y);
        lx = x;
        ly = y;
        return count <= MAX_STEPS;
    });
    if (!simulated) return 1;
    if (count > MAX_STEPS) {
        logError(String(u"M3DRouteControl::generateRouteAnimation steps > ") + MAX_STEPS);
        return 1;
    }
    if (count < 2) {
        logError(String(u"M3DRouteControl::generateRouteAnimation steps <= 1"));
        return 1;
    }
    resize(count);
    routeIndex.assign(count, 0);
    const double lookAtFactor = routeLength / raster;

    cameraX[0] = px[0];
    cameraY[0] = py[0];
    // A route longer than the int range (the service's points may lie anywhere in it) stops at its end.
    remainingMetres[0] = ViewMath::truncInt(totalMetres);
    viewHeights[0] = path->getViewHeight(0);
    int k = 0;
    double flown = 0.0;
    const bool filled = simulate(20, 50, [&](int x, int y, int i) {
        if (k + 1 >= count) return false;
        flown += metres(cameraX[k], cameraY[k], x, y);
        ++k;
        cameraX[k] = x;
        cameraY[k] = y;
        routeIndex[k] = i;
        remainingMetres[k] = ViewMath::truncInt(totalMetres - flown);
        const int height = path->getViewHeight(i);
        viewHeights[k] = path->isStreetChangeAhead(i) ? height / 2 : height;
        return true;
    });
    if (!filled) return 1;
    const int end = count - 1;
    cameraX[end] = px[n - 1];
    cameraY[end] = py[n - 1];
    routeIndex[end] = n - 1;
    remainingMetres[end] = 0;
    viewHeights[end] = path->getViewHeight(n - 1);

    // The look-at point runs along the route at the camera's pace scaled to the route, slower while it is ahead.
    double ax = px[0];
    double ay = py[0];
    lookAtX[0] = px[0];
    lookAtY[0] = py[0];
    double v = 1.0;
    k = 0;
    for (int i = 1; i < n && k + 1 < count;) {
        if (stopped()) return 1;
        if (i % 10 == 0) reportProgress(70 + 30 * i / n);
        const double s = speedOf(i);
        if (s - v > 1)
            v += 0.005 * s;
        else if (s - v < -1)
            v -= 0.4 * s;
        double step = v * lookAtFactor;
        // A look-at ten or more points ahead waits for the camera rather than running backwards.
        if (i != routeIndex[k]) step *= std::max(0.0, 1 - 0.1 * (i - routeIndex[k]));
        const double tx = px[i] - ax;
        const double ty = py[i] - ay;
        const double distance = std::hypot(tx, ty);
        if (distance <= step) {
            ++i;
            continue;
        }
        ax = rounded(ax + tx / distance * step);
        ay = rounded(ay + ty / distance * step);
        ++k;
        lookAtX[k] = static_cast<int>(ax);
        lookAtY[k] = static_cast<int>(ay);
    }
    for (++k; k < count; ++k) {
        lookAtX[k] = px[n - 1];
        lookAtY[k] = py[n - 1];
    }
    lookAtX[end] = px[n - 1];
    lookAtY[end] = py[n - 1];
    return 0;
}
