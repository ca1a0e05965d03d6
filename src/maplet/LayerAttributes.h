// How one map layer is drawn: visibility by zoom, colours, widths by zoom, font and symbol, from one painter line.
#pragma once

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mbase/Object.h"
#include "mbase/String.h"

// A painter line is "|"-separated: name | max m/px | min m/px | symbol | style flags | min pixels | min detail |
// colour count | colours... | pair count | (m/px threshold, width)... | font name | font style | font size.
// Empty fields are skipped, so every field must be there. A line that lacks fields, gives fewer than
// MIN_COLOURS colours or counts beyond the caps is kept hidden and logged: the passes read colours 0 to 7
// unchecked.
class LayerAttributes : public Object {
public:
    // Style flags.
    static constexpr int HIDDEN = 1;
    static constexpr int LABELLED = 2;
    static constexpr int LABEL_VARIANT = 4;
    static constexpr int NO_FILL = 8;
    static constexpr int ALTERNATE_EDGES = 16;
    static constexpr int NOT_DRAWN = 32;
    // Layer kinds.
    static constexpr int AREA_LAYER = 1;
    static constexpr int LINE_LAYER = 2;

    static constexpr int MIN_COLOURS = 8;
    // Bounds on the counts a line may give.
    static constexpr int MAX_COLOURS = 256;
    static constexpr int MAX_WIDTH_VALUES = 512;
    static constexpr int MAX_WIDTH = 100;

    // Everything 0: never visible.
    LayerAttributes() = default;
    LayerAttributes(int layerNumber, const String& line);
    ~LayerAttributes() override;

    // Not hidden, below the upper limit (-1: none) and above the lower one.
    bool isVisibleAt(double metresPerPixel) const;
    // Sets stepWidth and width (both within 0..MAX_WIDTH) for metresPerPixel unless they were computed for it.
    void updateWidth(double metresPerPixel);
    // Colours i and i + 1 are equal.
    bool isSameColour(int i) const { return i >= 0 && i < colourCount - 1 && sameColour[i] != 0; }

    int layerNumber = 0;
    String name;
    int symbol = 0;
    int styleFlags = 0;
    int minDetail = 0;
    int minPixels = 0;
    double maxMetresPerPixel = 0;
    double minMetresPerPixel = 0;
    int colourCount = 0;
    Color* colours = nullptr;
    Font font;
    int* widthSteps = nullptr;
    int widthStepCount = 0;
    int stepWidth = 0;
    double cachedMetresPerPixel = 0;
    int width = 0;
    unsigned char* sameColour = nullptr;
    int kind = 0;

    LayerAttributes(const LayerAttributes&) = delete;
    LayerAttributes& operator=(const LayerAttributes&) = delete;

private:
    // Reads the fields of line in order, up to the first that is missing or out of range.
    void parse(const String& line);
    // Hides the layer and logs why.
    void refuse(const char* reason);
};
