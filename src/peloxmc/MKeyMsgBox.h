// The keypad's message box: lays itself out from the skin entry of the message it shows (icon, text, further
// children stacked below, blinking ones), and its two buttons are the keypad panel's soft keys, which tell the
// command the button chosen.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmc/MCDialog.h"

class Label;

class MKeyMsgBox : public MCDialog {
public:
    // Configure event: the entry's key as argument, an optional message text as the event record's argument.
    static constexpr int EVENT_CONFIGURE = 900;
    // The name kept for a first button "none": choosing it does nothing.
    static constexpr const MCHAR* NO_BUTTON = u"NO_BTN";

    MKeyMsgBox();
    ~MKeyMsgBox() override;
    bool instanceof(int classId) const override;
    // The map widget's set-up, then the label "LBL_MSG", the padding and the children visible from the skin.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // The configure event lays the box out; the left soft key chooses the first button, the right one the second
    // (code 5 for the buttons that decline or leave, else 4, with the button's name); other keys choose nothing.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Draws the icon centred at the top padding over the box's own drawing.
    void update(Graphics& g, bool force) override;
    // The blink step (1000 ms shown, 300 ms hidden), then the children's own steps.
    void animate(SkinRP* caller) override;
    // The soft keys read the texts of the first and second buttons; a missing button hides its key.
    void onShow() override;

    const Vector& getBlinkChildren() const { return blinkChildren; }
    Label* getMessageLabel() const { return message; }

private:
    // Steps of the configure event.
    void configure(const String& key, const String* text, bool showNow);
    // The button name at i, or null.
    const String* buttonAt(int i) const;

    Label* message = nullptr;
    Vector buttons{2};
    Vector blinkChildren{4};
    Stopwatch blinkClock;
    Vector baseChildren{4};
    bool modal = false;
    MWTComponent* defaultChild = nullptr;
    // x: left margin, y: top margin, height: gap between children.
    Rectangle padding;
    Rectangle icon;
};
