// A text of one or more lines in one font over the widget's skin drawing; it can size itself to its text.
#pragma once

#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class FontMetrics;

class Label : public MWTComponent {
public:
    Label();
    ~Label() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void paint(Graphics& g) override;

    // The text split at line feeds (null: one blank line); a non-null font other than the current one replaces it.
    virtual void setText(const String* text, Font* newFont);
    // Copies of the given strings become the lines; the font as for setText.
    virtual void setLines(const Vector& newLines, Font* newFont);
    void setFont(Font* newFont);
    void setHighlighted(bool on) { flags = on ? (flags | PRESSED) : (flags & ~PRESSED); }

    int lineCount() const { return lines.size(); }
    const String& lineAt(int i) const { return *static_cast<String*>(lines.elementAt(i)); }
    // Brings textWidth and the automatic home size up to date; false without font metrics.
    bool measure();

    // Owned.
    Vector lines;
    bool autoWidth = false;
    bool autoHeight = false;
    // Negative: centred.
    int textX = 0;
    int textY = 0;
    // The widest line plus 2.
    int textWidth = 0;
    // The skin drawing goes over the text.
    bool textBelow = false;
    FontMetrics* fontMetrics = nullptr;
    bool measured = false;

private:
    void lockTree();
    void unlockTree();
    // Under the tree's lock: the font changes when newFont is another one, then measuring runs afresh.
    void changed(Font* newFont);
};
