// The skin-driven message box: shows one of the message descriptions of its skin (icon, text, extra parts, buttons,
// modality, default button), lays itself out around them, can capture the pointer, blinks some parts and reports
// the chosen button to the component that asked.
#pragma once

#include "mawt/Rectangle.h"
#include "mbase/Stopwatch.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "mwt/MWTComponent.h"

class Label;

class MsgBox : public MWTComponent {
public:
    // Show a description (in); the answers (out): by stylus, by key.
    enum { SHOW = 900, ANSWER_STYLUS = 501, ANSWER_KEY = 502 };

    MsgBox();
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Draws the icon over the box's own drawing.
    void update(Graphics& g, bool force) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Blinks the blinking parts: 1 s shown, 0.3 s hidden. The box itself never slides; its children take their own
    // steps, so that a button whose box closed on its press ends that press.
    void animate(SkinRP* caller) override;

    MWTComponent* pressedButton = nullptr;
    MWTComponent* defaultButton = nullptr;
    String configKey;
    Label* message = nullptr;
    Rectangle margins;
    Rectangle icon;
    Vector buttons;
    Vector blinking;
    Stopwatch blinkClock;
    bool modal = false;
    Vector permanent;

private:
    void show(const String& key, bool showNow);
    // The blink step of animate, while the box shows.
    void blink(SkinRP* caller);
    // The answer to the listener: the button, and an event record carrying the description's key.
    void answer(int id, MWTComponent* button);
};
