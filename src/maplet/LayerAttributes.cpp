// How one map layer is drawn: visibility by zoom, colours, widths by zoom, font and symbol, from one painter line.
#include "maplet/LayerAttributes.h"

#include "mbase/Log.h"
#include "mbase/StringTokenizer.h"

namespace {

constexpr int LOG_ERROR = 4;

// Truncates toward zero within [0, MAX_WIDTH]; a value that is no number gives 0.
int widthOf(double w)
{
    if (!(w > 0))
        return 0;
    // The cap is tested before the cast because converting a double beyond int's range is
    // undefined.
    return w >= LayerAttributes::MAX_WIDTH ? LayerAttributes::MAX_WIDTH : (int)w;
}

// A step's own width within [0, MAX_WIDTH]: it sizes strokes, clipping margins and the hit tests' reach.
int stepWidthOf(int w)
{
    return w < 0 ? 0 : w > LayerAttributes::MAX_WIDTH ? LayerAttributes::MAX_WIDTH : w;
}

}

LayerAttributes::LayerAttributes(int number, const String& line)
    : layerNumber(number), stepWidth(1), cachedMetresPerPixel(-1.0), width(1)
{
    // The leading digit of a three- or four-digit number gives the kind: 250 and 2500 both give 2,
    // LINE_LAYER.
    kind = number < 1000 ? number / 100 : number / 1000;
    parse(line);
}

void LayerAttributes::parse(const String& line)
{
    StringTokenizer t(line, u"|");
    if (!t.hasMoreTokens())
        return refuse("no name");
    name = t.nextToken();
    // Both limits are read before either is stored, so a line that ends between them leaves both
    // members at 0.
    double limits[2];
    for (double& v : limits) {
        if (!t.hasMoreTokens())
            return refuse("missing fields");
        v = t.nextDouble();
    }
    maxMetresPerPixel = limits[0];
    minMetresPerPixel = limits[1];
    int* ints[] = {&symbol, &styleFlags, &minPixels, &minDetail};
    for (int* v : ints) {
        if (!t.hasMoreTokens())
            return refuse("missing fields");
        *v = t.nextInt();
    }
    if (!t.hasMoreTokens())
        return refuse("missing fields");
    int n = t.nextInt();
    if (n < MIN_COLOURS || n > MAX_COLOURS)
        return refuse("colour count out of range");
    colours = new Color[n];
    // The parentheses zero the array: the last colour has no successor to compare with, so its
    // entry must stay 0.
    sameColour = new unsigned char[n]();
    colourCount = n;
    for (int i = 0; i < n; i++) {
        if (!t.hasMoreTokens())
            return refuse("missing colours");
        colours[i].setRGB(t.nextInt());
    }
    for (int i = 0; i + 1 < n; i++)
        sameColour[i] = colours[i].value == colours[i + 1].value;
    if (!t.hasMoreTokens())
        return refuse("missing fields");
    // This counts single integers, not pairs: 4 means two (threshold, width) pairs, and
    // updateWidth ignores an odd value at the end.
    int m = t.nextInt();
    if (m < 0 || m > MAX_WIDTH_VALUES)
        return refuse("width pair count out of range");
    widthSteps = m > 0 ? new int[m]() : nullptr;
    widthStepCount = m;
    for (int i = 0; i < m; i++) {
        if (!t.hasMoreTokens())
            return refuse("missing widths");
        widthSteps[i] = t.nextInt();
    }
    if (!t.hasMoreTokens())
        return refuse("missing font");
    String fontName = t.nextToken(true);
    int fontFields[2];
    for (int& v : fontFields) {
        if (!t.hasMoreTokens())
            return refuse("missing font");
        v = t.nextInt();
    }
    font.setFont(fontName.c_str(), fontFields[0], fontFields[1], 0, true);
}

LayerAttributes::~LayerAttributes()
{
    delete[] colours;
    delete[] sameColour;
    delete[] widthSteps;
}

void LayerAttributes::refuse(const char* reason)
{
    // parse returns right after this, so no later field can overwrite the bit; fields already read
    // keep their values and the destructor frees the arrays.
    styleFlags |= HIDDEN;
    String text(u"LayerAttributes: layer ");
    text.append(layerNumber).append(u" hidden, ").append(reason);
    Log::getLog()->log(text, LOG_ERROR);
}

bool LayerAttributes::isVisibleAt(double m) const
{
    // Both bounds are exclusive, and only the upper one has a "no limit" value.
    return !(styleFlags & HIDDEN) && (maxMetresPerPixel == -1.0 || maxMetresPerPixel > m) && minMetresPerPixel < m;
}

void LayerAttributes::updateWidth(double m)
{
    if (m == cachedMetresPerPixel)
        return;
    cachedMetresPerPixel = m;
    stepWidth = 1;
    width = 1;
    int pairs = widthStepCount / 2;
    // Thresholds are expected in descending order: the last one still above m decides, and at or
    // above the first both widths stay 1. With pairs (100, 2), (50, 6) and m = 75, the loop stops
    // after k = 0 with stepWidth 2 and width 2 + (-25) * 4 / (-50) = 4.
    for (int k = 0; k < pairs && m < widthSteps[2 * k]; k++) {
        double t = widthSteps[2 * k], v = widthSteps[2 * k + 1];
        stepWidth = stepWidthOf(widthSteps[2 * k + 1]);
        double w;
        if (k + 1 < pairs) {
            double nextT = widthSteps[2 * k + 2], nextV = widthSteps[2 * k + 3];
            // Equal thresholds leave no room to interpolate in.
            w = nextT == t ? v : v + (m - t) * (nextV - v) / (nextT - t);
        } else {
            // Below the last threshold the width grows linearly towards twice v at m = 0: for (50,
            // 6) and m = 25 it is 6 + 25 * 6 / 50 = 9, while stepWidth stays 6. A threshold of 0
            // would divide by zero, so v is taken as it is.
            w = t == 0 ? v : v - (m - t) * v / t;
        }
        width = widthOf(w);
    }
}
