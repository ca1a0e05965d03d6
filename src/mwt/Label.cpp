// Multi-line text widget.
#include "mwt/Label.h"

#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Math.h"
#include "mbase/StringTokenizer.h"
#include "mwt/MwtClassIds.h"
#include "mwt/SkinRP.h"

// Holds text as a vector of lines, measures it with font metrics borrowed from skinRP and paints
// it before or after the widget's skin drawing. Text and font changes go through one path under
// the tree's lock: the lines are replaced, the old measurement is dropped and a new one is tried
// at once. Without a font or metrics the measurement stays open, and painting tries again before
// it draws.
Label::Label() : lines(4) {}

Label::~Label()
{
    lines.removeAllElements(true);
    if (skinRP && fontMetrics)
        skinRP->releaseFontMetrics(fontMetrics);
}

bool Label::instanceof(int classId) const { return classId == OID_LABEL || MWTComponent::instanceof(classId); }

void Label::initSkin(MWTComponent* newParent, const String* skinName)
{
    MWTComponent::initSkin(newParent, skinName);
    String key = keyPrefix.length() > 0 && name ? *name + u"_ARGS" : String(u"ARGS");
    String text;
    if (const String* args = getSkinString(key)) {
        setArgs(args, u",");
        // Text, x and y are each optional; one that is missing leaves its default.
        if (argumentSource->hasMoreTokens())
            text = *nextArg();
        if (argumentSource->hasMoreTokens())
            textX = argumentSource->nextInt();
        if (argumentSource->hasMoreTokens())
            textY = argumentSource->nextInt();
    }
    // Must be read before setText, since measuring overwrites a negative home size with the real
    // one.
    autoWidth = home.width < 0;
    autoHeight = home.height < 0;
    setText(&text, font);
    textBelow = getSkinString(keyPrefix + u"TB") != nullptr;
    listener = newParent;
}

void Label::lockTree()
{
    if (skinRP)
        skinRP->lock();
}

void Label::unlockTree()
{
    if (skinRP)
        skinRP->unlock();
}

void Label::setText(const String* text, Font* newFont)
{
    lockTree();
    lines.removeAllElements(true);
    if (!text) {
        lines.addElement(new String(u" "));
    } else {
        int start = 0;
        // A line feed at the end yields an empty last line: "a\nb\n" becomes "a", "b" and "".
        for (int at = text->indexOf(u'\n'); at >= 0; at = text->indexOf(u'\n', start)) {
            lines.addElement(new String(text->substring(start, at)));
            start = at + 1;
        }
        lines.addElement(new String(text->substring(start)));
    }
    changed(newFont);
    unlockTree();
}

// The old lines are deleted before the copying starts, so newLines must not be this label's own
// vector.
void Label::setLines(const Vector& newLines, Font* newFont)
{
    lockTree();
    lines.removeAllElements(true);
    for (int i = 0; i < newLines.size(); ++i)
        lines.addElement(new String(*static_cast<String*>(newLines.elementAt(i))));
    changed(newFont);
    unlockTree();
}

void Label::setFont(Font* newFont)
{
    lockTree();
    changed(newFont);
    unlockTree();
}

// Metrics belong to one font, so they are handed back when the font changes and measure() fetches
// new ones. A null or unchanged font still causes a new measurement, because the text may differ.
void Label::changed(Font* newFont)
{
    if (newFont && newFont != font) {
        font = newFont;
        if (skinRP && fontMetrics)
            skinRP->releaseFontMetrics(fontMetrics);
        fontMetrics = nullptr;
    }
    measured = false;
    measure();
}

bool Label::measure()
{
    if (!fontMetrics) {
        if (!skinRP || !font)
            return false;
        fontMetrics = skinRP->getFontMetrics(*font);
        if (!fontMetrics)
            return false;
    }
    if (measured)
        return true;
    measured = true;
    int widest = 0;
    for (int i = 0; i < lines.size(); ++i) {
        int w = fontMetrics->stringWidth(lineAt(i));
        if (w > widest)
            widest = w;
    }
    textWidth = widest + 2;
    if (autoWidth)
        home.width = (int16_t)textWidth;
    if (autoHeight)
        home.height = (int16_t)(lines.size() * fontMetrics->getHeight());
    return true;
}

void Label::paint(Graphics& g)
{
    if (!measure())
        return;
    if (!textBelow)
        MWTComponent::paint(g);
    const int lineHeight = fontMetrics->getHeight();
    // Centred text that is wider than the widget starts at 0, so its beginning stays in view.
    int x = textX >= 0 ? textX : (bounds.width - textWidth) / 2;
    int y = textY >= 0 ? textY : (bounds.height - lineHeight * lines.size()) / 2;
    if (x < 0)
        x = 0;
    g.setFont(*font);
    // Disabled wins over selected, and selected over highlighted.
    if (isDisabled())
        g.setColor(*disabledColour);
    else if (flags & SELECTED)
        g.setColor(*foregroundPressed);
    else if (flags & PRESSED)
        g.setColor(*foregroundHighlight);
    else
        g.setColor(*foreground);
    const int descent = fontMetrics->getDescent();
    // The text's place comes from the skin: the baselines are worked out in 64 bits and held at the int range.
    for (int i = 0; i < lines.size(); ++i)
        g.drawString(lineAt(i), x, Math::clampToInt((int64_t)y - descent + (int64_t)(i + 1) * lineHeight));
    if (textBelow)
        MWTComponent::paint(g);
}
