// The skin-drawn scroll bar of tables and scroll panes: two arrow buttons, a track and a thumb showing the visible
// part of a range. Takes range, value and increments as skin events, reports each change of value to its listener
// as 605, drags the thumb, pages on track presses and repeats held arrows and track presses.
#pragma once

#include <cstdint>

#include "mwt/MWTComponent.h"

class Scrollbar : public MWTComponent {
public:
    // Events it takes: set the value, the range, the increments; step by units, by blocks.
    enum { SET_VALUE = 900, SET_RANGE = 901, SET_INCREMENTS = 902, STEP_UNITS = 905, STEP_BLOCKS = 906 };
    enum { VALUE_CHANGED = 605 };

    Scrollbar() = default;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void layout(int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Ends a press the bar can no longer hear the release of.
    void animate(SkinRP* caller) override;
    // A held arrow stops repeating, a track press or thumb drag ends; nothing is reported.
    void dropPress() override;

    // Scrolls one of the two bars for a cursor, page, Home or End key (Ctrl picks the vertical bar for Home and End);
    // false when the key is none of those or its bar is missing.
    static bool scrollByKey(const Event& key, Scrollbar* vertical, Scrollbar* horizontal, bool flag);

    bool horizontal = false;
    // The visible amount: the thumb's share of the range.
    int visible = 0;
    int maximum = 0;
    int value = 0;
    int minThumb = 0;
    MWTComponent* decrementButton = nullptr;
    MWTComponent* incrementButton = nullptr;
    Scrollbar* thumb = nullptr;
    MWTComponent* repeatSource = nullptr;
    bool optionY = false;
    int unit = 1;
    int block = 1;
    // Pointer offset inside the thumb while it is dragged; -1 otherwise.
    int dragAnchor = -1;
    // When the next repeat is due; 0: none pending.
    int64_t repeatDeadline = 0;
    int repeatId = 0;
    int repeatX = 0;
    int repeatY = 0;
    bool repeatFlag = false;
    bool isThumb = false;
    int64_t initialDelay = 600;
    int64_t repeatInterval = 10;
    // Set while the listener is told of a change, so that its answer cannot set the value again.
    bool busy = false;

private:
    void clamp();
    void notify(bool flag);
    // Along the axis.
    int lengthOf(const MWTComponent* w) const;
    int startOf(const MWTComponent* w) const;
    void startRepeat(int id, MWTComponent* source, int x, int y, bool flag);
    void cancelRepeat() { repeatDeadline = 0; }
    // No repeat, drag or thumb capture is left of a press.
    void endPress();
};
