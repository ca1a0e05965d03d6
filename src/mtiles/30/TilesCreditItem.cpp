// The imagery credit and loaded share of the tiles layer.
#include "mtiles/30/TilesCreditItem.h"

#include <cstddef>

#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Rectangle.h"

// Draws the status line in paint: first a box with the percentage, then the credit text, starting
// beside the box and continuing below it. setText only stores the text and empties the lines; the
// next paint measures the text and has wrapLines and makeLines cut it to the clip width. The lock
// covers text, lines and their widths, and since paint holds it while calling wrapLines, which
// locks again, the mutex must be re-entrant.
TilesCreditItem::TilesCreditItem() : box(Color(255, 255, 0, 255), Color(0, 0, 0, 255)) {}

TilesCreditItem::~TilesCreditItem() { detach(); }

void TilesCreditItem::setText(const String& newText)
{
    lock.lock();
    text = newText;
    // Emptying the lines forces a new wrap even when the new text happens to measure as wide as
    // the old one.
    lines.clear();
    lastTextWidth = 0;
    lock.unlock();
}

String TilesCreditItem::getText()
{
    lock.lock();
    String copy = text;
    lock.unlock();
    return copy;
}

void TilesCreditItem::setPercentage(int p)
{
    percentage = p;
    if (isEnabled())
        setEnabled(true);
}

void TilesCreditItem::setFont(Font* f) { font = f; }

std::vector<String> TilesCreditItem::getLines()
{
    lock.lock();
    std::vector<String> copy = lines;
    lock.unlock();
    return copy;
}

void TilesCreditItem::paint(MapTransform*, Graphics* graphics, int x, int y, int16_t& commonWidth)
{
    if (!graphics)
        return;
    // The font is read once per paint, so a concurrent setFont can't make measuring and drawing
    // use different fonts.
    box.font = font.load();
    FontMetrics* metrics = box.metricsFor(graphics);
    const int p = percentage.load();
    box.text = String() + p + String(u"%");
    int firstX = x;
    // A percentage outside 0 to 100 hides the box: the text then starts at x, and the line step
    // comes from the font height.
    if (p >= 0 && p <= 100) {
        // The column's width is shared both ways: a narrower box is raised to it before drawing,
        // and a wider box raises it afterwards.
        if (box.width < commonWidth)
            box.width = commonWidth;
        box.x = static_cast<int16_t>(x);
        box.y = static_cast<int16_t>(y);
        box.draw(graphics);
        firstX = x + box.width + 5;
        if (box.width > commonWidth)
            commonWidth = box.width;
    } else {
        box.height = static_cast<int16_t>(metrics->getHeight());
    }
    // With y 10 and a box height of 16 the first baseline is 23; three lines end at 55, giving a
    // height of 48.
    textPosition = box.height + y - 3;
    Rectangle clip;
    graphics->getClipBounds(clip);
    lock.lock();
    wrapLines(clip.width, metrics);
    if (!lines.empty()) {
        // The font the lines were measured in, whatever the graphics drew with before.
        graphics->setFont(box.font ? *box.font : Font());
        graphics->setColor(Color(255, 0, 0, 255));
        for (size_t i = 0; i < lines.size(); i++) {
            if (i > 0)
                textPosition += box.height;
            graphics->drawString(lines[i], i == 0 ? firstX : x, textPosition);
        }
    }
    lock.unlock();
    // The box and every line down to the last line's baseline area.
    height = textPosition + 3 - y;
}

void TilesCreditItem::wrapLines(int canvasWidth, FontMetrics* metrics)
{
    lock.lock();
    const int w = metrics->stringWidth(text);
    if (w < 1) {
        lines.clear();
        lastTextWidth = w;
    } else if (w != lastTextWidth || canvasWidth != lastCanvasWidth || lines.empty()) {
        lines.clear();
        lastTextWidth = w;
        lastCanvasWidth = canvasWidth;
        makeLines(static_cast<int>(LINE_SHARE * canvasWidth), metrics);
    }
    lock.unlock();
}

void TilesCreditItem::makeLines(int maxWidth, FontMetrics* metrics)
{
    // A limit below 1 must leave here, because the division below would fail on zero.
    if (lastTextWidth <= maxWidth || maxWidth < 1) {
        lines.push_back(text);
        return;
    }
    // Upper bound on the lines: a text of 900 pixels at 301 per line gives at most 3.
    const int count = lastTextWidth / maxWidth + 1;
    const int length = text.length();
    const MCHAR* chars = text.c_str();
    int start = 0;
    for (int n = 0; n < count && start < length; n++) {
        String line;
        String word;
        bool anyWord = false;
        int sum = 0;
        int i = start;
        // Where the next line starts: behind the last space this line took.
        int next = start;
        auto appendWord = [&] {
            if (word.length() == 0)
                return;
            if (anyWord)
                line.append(u" ");
            line.append(word);
            anyWord = true;
            word = String();
        };
        for (;;) {
            if (i >= length) {
                appendWord();
                next = length;
                break;
            }
            const MCHAR c = chars[i];
            sum += metrics->charWidth(c);
            if (c == u' ') {
                appendWord();
                next = i + 1;
            } else {
                word.append(c);
            }
            i++;
            // The word in progress is dropped and read again from next. At 10 pixels a character
            // and a limit of 85, "Map Data Ltd" reaches 90 on its second space and becomes "Map
            // Data" and "Ltd".
            if (sum >= maxWidth) {
                // A word wider than a whole line is cut at the limit rather than left out.
                if (!anyWord && word.length() > 0) {
                    appendWord();
                    next = i;
                }
                break;
            }
        }
        // A stretch of nothing but spaces yields no line.
        if (line.length() > 0)
            lines.push_back(line);
        start = next;
    }
}
