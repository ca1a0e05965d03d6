// The status column's text box.
#include "pelox/StatusBox.h"

#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"

// Measures its text at each drawing, widens itself where needed and paints fill, outline and text
// in that order, so the fill covers neither.
StatusBox::StatusBox(const Color& background, const Color& textColour)
    : background(background), textColour(textColour) {}

StatusBox::~StatusBox() { delete metrics; }

FontMetrics* StatusBox::metricsFor(Graphics* graphics)
{
    // Made once and kept, so font has to be set before the first call.
    if (!metrics)
        metrics = font ? graphics->getFontMetrics(*font) : graphics->getFontMetrics(Font());
    return metrics;
}

void StatusBox::draw(Graphics* graphics)
{
    FontMetrics* m = metricsFor(graphics);
    // The font the box was measured in, whatever the graphics drew with before.
    graphics->setFont(font ? *font : Font());
    // The text starts 3 to the right of the edge, which leaves 7 after it: 40 wide makes a box of
    // 50.
    const int wanted = m->stringWidth(text) + 10;
    height = static_cast<int16_t>(m->getHeight());
    if (wanted > width)
        width = static_cast<int16_t>(wanted);
    const Color black(0, 0, 0, 255);
    graphics->setStroke(1, nullptr, 1);
    graphics->setColor(background);
    graphics->fillRect(x, y, width, height);
    graphics->setColor(black);
    graphics->drawRect(x, y, width, height);
    graphics->setColor(textColour);
    graphics->drawString(text, x + 3, y + height - 2);
}
