// fuzz-libs: maplet mawt mutil mbase platform
// Fuzz target: one painter line read into layer attributes (the first two bytes the layer number, the rest the
// line, one character per byte as the property loader gives it), then its widths at many zooms: a layer that is
// not hidden has its eight colours and its counts within the caps, widths and step widths stay within 0 to 100,
// and no step divides by zero.
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "maplet/LayerAttributes.h"
#include "mbase/String.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1 << 14) return 0;
    int number = data[0] << 8 | data[1];
    String line;
    for (size_t i = 2; i < size; ++i) line.append(static_cast<MCHAR>(data[i]));
    LayerAttributes a(number, line);
    bool hidden = (a.styleFlags & LayerAttributes::HIDDEN) != 0;
    if (!hidden) {
        if (a.colourCount < LayerAttributes::MIN_COLOURS || a.colourCount > LayerAttributes::MAX_COLOURS ||
            !a.colours || !a.sameColour)
            std::abort();
        if (a.widthStepCount < 0 || a.widthStepCount > LayerAttributes::MAX_WIDTH_VALUES) std::abort();
    }
    if (a.kind != (number < 1000 ? number / 100 : number / 1000)) std::abort();
    double zooms[] = {0.0, 0.25, 0.5, 1.0, 3.0, 12.0, 199.9, 200.0, 5000.0, 1e9};
    auto check = [&](double m) {
        std::feclearexcept(FE_ALL_EXCEPT);
        a.updateWidth(m);
        if (std::fetestexcept(FE_DIVBYZERO | FE_INVALID)) std::abort();
        if (a.width < 0 || a.width > LayerAttributes::MAX_WIDTH) std::abort();
        if (a.stepWidth < 0 || a.stepWidth > LayerAttributes::MAX_WIDTH) std::abort();
        a.isVisibleAt(m);
    };
    for (double m : zooms) check(m);
    for (int i = 0; i + 1 < a.widthStepCount && !hidden; i += 2) {
        check(a.widthSteps[i]);
        check(a.widthSteps[i] - 0.5);
        check(a.widthSteps[i] + 0.5);
    }
    for (int i = 0; i + 1 < a.colourCount && !hidden; ++i) a.isSameColour(i);
    return 0;
}
