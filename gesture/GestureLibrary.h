// The gesture library's process-wide state behind its four exports: the stroke library, the observed windows,
// the tuning values and the recogniser. Used on the host's UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GestureRecognizer.h"
#include "GestureSettings.h"
#include "GestureWindow.h"
#include "StrokeLibrary.h"

class GestureLibrary {
public:
    static GestureLibrary& instance();

    // 0 when the window's tree is observed from now on, reporting to the window; 1 for a flag other than 1, a
    // window that does not exist, a second initialisation, a missing stroke library or an unreadable rectangle.
    int init(plat::WindowHandle window, int mode, int flag);
    // Non-zero builds the missing bindings of the observed windows, zero destroys them all (the windows stay).
    int enable(int on);
    // The stroke library's gesture code of one point sequence (pairs of x and y), -1 when there is none.
    int recognize(plat::WindowHandle window, const int32_t* points, int count);
    // Back to the state at load, but for the mode and the tuning values.
    void deinit();

    const GestureSettings& settings() const { return settings_; }
    int mode() const { return mode_; }
    const StrokeLibrary& strokes() const { return strokes_; }
    GestureRecognizer& recognizer() { return recognizer_; }
    // The observed window whose working binding reports through the sink; null when none does.
    const GestureWindow* findRecord(const GestureSink* sink) const;
    // Throws away the ink of every observed window.
    void clearAllInk();

private:
    GestureLibrary() = default;
    void attachTree(plat::WindowHandle window, plat::WindowHandle target);
    void destroyBinding(GestureWindow& record);

    StrokeLibrary strokes_;
    int mode_ = 0;
    GestureSettings settings_;
    // In order of creation.
    std::vector<std::unique_ptr<GestureWindow>> windows_;
    GestureRecognizer recognizer_{*this};
};
