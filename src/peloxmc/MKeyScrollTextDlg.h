// The keypad's scrolling text dialog: a free text in a scroll pane, cut into lines of at most "MAXLINESIZE"
// characters; the left soft key ("MB_OK") dismisses it.
#pragma once

#include "peloxmc/MCDialog.h"

class String;

class MKeyScrollTextDlg : public MCDialog {
public:
    // The event that hands the dialog its text (a String argument).
    static constexpr int EVENT_SET_TEXT = 900;
    // The command's code for a dismissed dialog.
    static constexpr int EVENT_DISMISS = 3;
    static constexpr int DEFAULT_LINE_SIZE = 25;

    MKeyScrollTextDlg();
    bool instanceof(int classId) const override;
    // The map widget's set-up, then the scroll pane "SCROLLPANE" (not made when missing) and "MAXLINESIZE".
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The soft keys "MB_OK" and none, then the focus to the scroll pane.
    void onShow() override;
    // EVENT_SET_TEXT sets the text; the left soft key reports EVENT_DISMISS.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    // Cuts text into lines (at the default delimiters, each trimmed) and shows them in the pane's content label.
    void setText(const String& text);

    MWTComponent* getScrollPane() const { return scrollPane; }
    int getMaxLineSize() const { return maxLineSize; }

private:
    MWTComponent* scrollPane = nullptr;
    int maxLineSize = DEFAULT_LINE_SIZE;
};
