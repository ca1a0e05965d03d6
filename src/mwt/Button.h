// The skin-drawn push button: stylus and key input become press and release reports to its listener; with "DS" in
// its skin it is a toggle that keeps its pressed state between clicks.
#pragma once

#include "mwt/MWTComponent.h"

class Button : public MWTComponent {
public:
    Button() = default;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Ends a press the button can no longer hear the release of.
    void animate(SkinRP* caller) override;
    // The button keeps the state it had before the press and does not look pressed.
    void dropPress() override;

    bool isOn() const { return (flags & SELECTED) != 0; }

    bool toggle = false;
    // Whether the button was pressed when the last stylus press began.
    bool pressedAtPress = false;
    // A confirming key went down and has not come up yet.
    bool keyArmed = false;

private:
    void report(int id, int x, int y, bool flag, Event* event);
    void setOn(bool on);
};
