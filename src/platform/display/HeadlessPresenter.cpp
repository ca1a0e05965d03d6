// The presenter without a display: it only counts what was presented, for tests and batch runs.
#include "platform/display/HeadlessPresenter.h"

namespace plat {

void HeadlessPresenter::present(const Bitmap& frame, const GdiRect& changed)
{
    (void)frame;
    last_ = changed;
    count_++;
}

} // namespace plat
