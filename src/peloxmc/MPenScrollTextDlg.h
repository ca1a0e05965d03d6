// A pen dialog that shows a free text in a scroll pane, cut into lines of at most "MAXLINESIZE" characters; any key
// the pane leaves, or a button released, answers OK.
#pragma once

#include "peloxmc/MPenDlg.h"

class String;

class MPenScrollTextDlg : public MPenDlg {
public:
    // The event that hands the dialog its text (a String argument).
    static constexpr int EVENT_SET_TEXT = 900;
    // The line length when the skin names none.
    static constexpr int DEFAULT_LINE_SIZE = 25;

    MPenScrollTextDlg();

    // The map widget's set-up, then the scroll pane "SCROLLPANE" (not made when the skin lacks it) and the line
    // length "MAXLINESIZE".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The pane takes the focus, and the pen panel is told that a text dialog opened.
    void onShow() override;
    // EVENT_SET_TEXT sets the text; a key press that reaches the dialog, or a button released on it, reports code 4.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Cuts text into lines (at the default delimiters, each trimmed) and shows them in the pane's content label.
    void setText(const String& text);

    MWTComponent* getScrollPane() const { return scrollPane; }
    int getMaxLineSize() const { return maxLineSize; }

private:
    MWTComponent* scrollPane = nullptr;
    int maxLineSize = DEFAULT_LINE_SIZE;
};
