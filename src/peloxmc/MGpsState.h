// The status line over the map while the GPS receiver is in use: whether it still acquires satellites or tracks.
#pragma once

#include "mawt/Color.h"
#include "mwtmaplet/MapletComponent.h"

class Label;
class NmeaSentence;

class MGpsState : public MapletComponent {
public:
    static constexpr int CLASS_ID = 1229;

    bool instanceof(int classId) const override;
    // The map widget's set-up, then the label "LBL_TEXT" and the parent's "MENU" (not created); hidden, with the
    // acquiring text in white.
    void initSkin(MWTComponent* parent, const String* skinName) override;

    // Qualities 0 and 1 acquire satellites, any other tracks.
    virtual void setQuality(int quality);
    // A new sentence arrived: the line is drawn again (its text changes through setQuality).
    virtual void update(NmeaSentence* sentence);
    virtual void clearText();

    Label* getLabel() { return label; }
    MWTComponent* getMenu() { return menu; }

private:
    void setText(const MCHAR* text);

    Label* label = nullptr;
    MWTComponent* menu = nullptr;
    Color textColour;
};
