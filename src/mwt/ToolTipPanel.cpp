// The tooltip window of the root skin panel.
#include "mwt/ToolTipPanel.h"

#include "mawt/Color.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mawt/Image.h"
#include "mwt/MWTComponent.h"
#include "mwt/SkinRP.h"

// Shows a framed box of text lines near a given point and stays hidden until showText is called.
// That call fetches colours and font the first time, splits the text, measures it with the
// parent's font metrics, then places and shows the box. Painting relies on the lines, line height
// and descent it leaves behind.
ToolTipPanel::ToolTipPanel() : lines(4) { visible = false; }

ToolTipPanel::~ToolTipPanel() { lines.removeAllElements(true); }

void ToolTipPanel::style(MWTComponent* root)
{
    const Color* bg = root ? root->getSkinColor(String(u"TTBGCOL")) : nullptr;
    const Color* fg = root ? root->getSkinColor(String(u"TTFGCOL")) : nullptr;
    const Font* f = root ? root->getSkinFont(String(u"TTFONT")) : nullptr;
    setBackground(bg ? *bg : Color(255, 255, 224, 0));
    setForeground(fg ? *fg : Color::black());
    setFont(f ? *f : Font(u"SansSerif", 0, 11, 0, true));
    styled = true;
}

void ToolTipPanel::splitLines(const String& text)
{
    lines.removeAllElements(true);
    int start = 0;
    // The loop runs one step past the last character so that the final line is added too; an empty
    // text gives one empty line.
    for (int i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != u'\n')
            continue;
        lines.addElement(text.newSubstring(start, i));
        start = i + 1;
    }
    // A line repeated later is shown once, where it comes last.
    for (int i = 0; i < lines.size();) {
        bool later = false;
        for (int j = i + 1; j < lines.size() && !later; ++j)
            later = lines.elementAt(i)->equals(lines.elementAt(j));
        if (later)
            lines.removeElementAt(i, true);
        else
            ++i;
    }
}

void ToolTipPanel::showText(const String& text, int px, int py, int panelWidth, int panelHeight, MWTComponent* root)
{
    if (!styled)
        style(root);
    splitLines(text);
    // The cast is unchecked: a parent, if there is one, must be a SkinRP.
    SkinRP* rp = static_cast<SkinRP*>(getParent());
    FontMetrics* metrics = rp ? rp->getFontMetrics(font) : nullptr;
    int widest = 0;
    descent = metrics ? metrics->getDescent() : 0;
    lineHeight = metrics ? metrics->getHeight() : 0;
    for (int i = 0; i < lines.size() && metrics; ++i) {
        int w = metrics->stringWidth(*static_cast<String*>(lines.elementAt(i)));
        if (w > widest)
            widest = w;
    }
    const int w = widest + 8;
    const int h = lines.size() * lineHeight + 2;
    // Centred on the pointer, then pushed inside: px 190 with w 100 in a panel 200 wide gives 140,
    // then 96. The left limit comes last, so a box too wide for the panel starts at 4.
    int x = px - w / 2;
    if (x + w > panelWidth)
        x = panelWidth - w - 4;
    if (x < 4)
        x = 4;
    int y = py + 20;
    // A box that would cross the bottom edge goes above the pointer instead.
    if (y + h > panelHeight)
        y = py - h - 4;
    setBounds(x, y, w, h);
    show();
    repaint();
}

void ToolTipPanel::update(Graphics& g) { paint(g); }

void ToolTipPanel::paint(Graphics& g)
{
    // Drawn off screen first, so the box appears in one step.
    Image* image = Image::createImage(width, height, 0);
    if (!image)
        return;
    Graphics* ig = image->getGraphics(nullptr);
    if (ig) {
        ig->setColor(background);
        ig->fillRect(0, 0, width, height);
        ig->setColor(foreground);
        ig->setFont(font);
        for (int i = 0; i < lines.size(); ++i)
            ig->drawString(*static_cast<String*>(lines.elementAt(i)), 4, lineHeight * (i + 1) - descent);
        ig->drawRect(0, 0, width - 1, height - 1);
        delete ig;
        g.drawImage(image, 0, 0, 256);
    }
    delete image;
}
