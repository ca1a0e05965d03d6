// The tooltip window of the root skin panel: lines of text in a framed box near the pointer.
#pragma once

#include "mawt/Panel.h"
#include "mbase/Vector.h"

class MWTComponent;
class String;

class ToolTipPanel : public Panel {
public:
    ToolTipPanel();
    // Deletes the lines.
    ~ToolTipPanel() override;

    // Shows text at (x, y) of a panel of panelWidth x panelHeight, styled once from root's skin.
    void showText(const String& text, int x, int y, int panelWidth, int panelHeight, MWTComponent* root);
    void paint(Graphics& g) override;
    void update(Graphics& g) override;

    // Owned Strings.
    Vector lines;
    int lineHeight = 0;
    int descent = 0;
    bool styled = false;

private:
    void style(MWTComponent* root);
    void splitLines(const String& text);
};
