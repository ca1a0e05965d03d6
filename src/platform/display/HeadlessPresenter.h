// The presenter without a display: it only counts what was presented, for tests and batch runs.
#pragma once

#include <atomic>

#include "platform/display/Presenter.h"

namespace plat {

class HeadlessPresenter : public Presenter {
public:
    const char* name() const override { return "headless"; }
    void present(const Bitmap& frame, const GdiRect& changed) override;

    int presentCount() const { return count_.load(); }
    GdiRect lastChanged() const { return last_; }

private:
    std::atomic<int> count_{0};
    GdiRect last_ = {0, 0, 0, 0};
};

} // namespace plat
