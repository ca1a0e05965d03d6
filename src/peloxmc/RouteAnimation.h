// RouteAnimation: the precomputed flight over a route, one entry per animation step, and its heading smoothing.
#pragma once

#include <atomic>
#include <vector>

class String;

// Camera and look-at positions are in map raster units; playback only indexes the arrays.
class RouteAnimation {
public:
    RouteAnimation() = default;
    virtual ~RouteAnimation() = default;

    // 0 on success, 1 on failure.
    virtual int generateRouteAnimation() = 0;
    virtual int getViewHeight(int step) const;
    virtual double getMaxViewHeight() const { return 3500.0; }
    // Radians in [0, 2 pi): atan2 (x sum, y sum) of the unit vectors from each camera position back to the one
    // before it, within three steps of step and weighted towards it; a path running towards larger y gives pi.
    virtual double getHeading(int step) const;
    // The texts shown with the step (street, further name, route name); nothing by default.
    virtual void describeStep(int step, String& text1, String& text2, String& text3) {}
    // The next describeStep describes its step whatever was described before.
    virtual void resetDescription() {}
    // Progress of a generation, in percent; nothing by default.
    virtual void reportProgress(int percent) {}

    int getStepCount() const { return stepCount; }

    // The single-precision pi the headings use.
    static const double PI;
    // The most steps a flight has: 10,000 seconds of playback at the control's ten frames a second. A longer flight
    // fails to generate, so that no route makes the generation run and grow without bound.
    static constexpr int MAX_STEPS = 100000;

    // Set by the path that makes the animation: once it holds true, a generation in progress fails at its next step.
    const std::atomic<bool>* stop = nullptr;

    std::vector<int> lookAtX;
    std::vector<int> lookAtY;
    std::vector<int> cameraX;
    std::vector<int> cameraY;
    std::vector<int> remainingMetres;
    std::vector<int> viewHeights;

protected:
    // Sizes every per-step array to count entries of 0.
    void resize(int count);
    // The generation has been asked to stop.
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }

    int stepCount = 0;

    RouteAnimation(const RouteAnimation&) = delete;
    RouteAnimation& operator=(const RouteAnimation&) = delete;
};
