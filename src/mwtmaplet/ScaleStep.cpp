// The round length of the scale bar.
#include "mwtmaplet/ScaleStep.h"

#include <cmath>

#include "mbase/Double.h"

namespace {

// A length past any map: the candidates stop growing here even when every one of them fits.
constexpr int64_t LONGEST_STEP = 1000000000;
// The longest bar drawn for one unit that is wider than the room (a picture side is never longer).
constexpr int LONGEST_BAR = 8192;

// The pixels of units at pixelsPerUnit, cut to whole pixels; -1 when that is beyond width.
int pixelsOf(int64_t units, double pixelsPerUnit, int width)
{
    double pixels = (double)units * pixelsPerUnit;
    if (!(pixels <= width))
        return -1;
    return (int)pixels;
}

} // namespace

void ScaleStep::choose(double metresPerPixel, int width, bool metric, String& text, int& barLength)
{
    double mpp = metresPerPixel > 0 && std::isfinite(metresPerPixel) ? metresPerPixel : 0.01;
    Unit unit = metric ? METRES : YARDS;
    double pixelsPerUnit = metric ? 1.0 / mpp : 1.0 / (mpp * YARDS_PER_METRE);
    int64_t step = 1;
    bool fitted = false;
    // Candidates 2, 5, 10, 20, 50, ...: every third one is two and a half times the step, the others twice.
    int i = 0;
    while (step < LONGEST_STEP) {
        int64_t candidate = i % 3 == 1 ? step * 5 / 2 : step * 2;
        i++;
        int pixels = pixelsOf(candidate, pixelsPerUnit, width);
        if (pixels < 0)
            break;
        step = candidate;
        barLength = pixels;
        fitted = true;
        if (unit == YARDS && step > MOST_YARDS) {
            unit = TENTH_MILES;
            pixelsPerUnit = 1.0 / (mpp * YARDS_PER_METRE / YARDS_PER_TENTH_MILE);
            step = 1;
            i = 0;
            barLength = (int)pixelsPerUnit;
        }
    }
    // Not even two units fit: one unit at its own length, so that the bar stays true to its text.
    if (!fitted)
        barLength = pixelsPerUnit < LONGEST_BAR ? (int)pixelsPerUnit : LONGEST_BAR;
    format(step, unit, text);
}

void ScaleStep::format(int64_t step, Unit unit, String& text)
{
    text = String();
    switch (unit) {
    case METRES:
        if (step >= 1000)
            text.append((int)(step / 1000)).append(u" km");
        else
            text.append((int)step).append(u" m");
        return;
    case YARDS:
        text.append((int)step).append(u" yd");
        return;
    case TENTH_MILES:
        if (step < 10)
            text.append(Double::toString((double)step * 0.1)).append(u" mi");
        else
            text.append((int)(step / 10)).append(u" mi");
        return;
    }
}
