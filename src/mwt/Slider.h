// A slider whose thumb runs along a track of points from the skin (two points: a straight line of one point per
// pixel); the stylus picks the nearest track point and the slider reports its index and the highest index.
#pragma once

#include "mawt/Polygon.h"
#include "mwt/MWTComponent.h"

class Button;

class Slider : public MWTComponent {
public:
    // Event ids: set the value (in), value changed (out).
    enum { SET_VALUE = 900, VALUE_CHANGED = 605 };

    Slider();
    ~Slider() override;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Hides the mark first.
    void setVisible(bool visible) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // Ends a press the slider can no longer hear the release of.
    void animate(SkinRP* caller) override;
    // The press ends unreported and the thumb no longer looks pressed.
    void dropPress() override;

    // The index of the track point nearest to (x, y), the first of equals; -1 without points.
    int pick(int x, int y) const;

    Polygon track;
    // Children created and deleted by the slider.
    Button* thumb = nullptr;
    Button* mark = nullptr;
    bool thumbFollowsStylus = false;
    bool pressInside = false;

private:
    // The next argument, copied; empty when none is left.
    String arg();
    Button* makePart(const String& partName);
    void place(int value, int maximum, bool repaintNow);
    void centre(MWTComponent* part, int index);
};
