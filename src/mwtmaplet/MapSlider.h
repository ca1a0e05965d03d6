// The base of the map's sliders: the map context of the nearest map widget above, and the slider's own reports
// told apart from events that come from outside.
#pragma once

#include "mwt/Slider.h"

class Maplet;
class MapletComponent;

class MapSlider : public Slider {
public:
    // Slider set-up, then the panel and maplet of the nearest map widget above; the slider reports to itself.
    void initSkin(MWTComponent* parent, const String* skinName) override;
    // Events from outside go to the slider; its own reports (no event record) go to handleReport once, also when
    // the slider passes a release on to the widget under the stylus and so reports the same pick again.
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;
    // A slider hidden or disabled while pressed never hears the release: a drag under way ends with its press.
    void animate(SkinRP* caller) override;

    MapletComponent* panel = nullptr;
    Maplet* maplet = nullptr;

protected:
    MapSlider() = default;
    // One report of the slider: value changes, releases and thumb settings.
    virtual int handleReport(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) = 0;
    // The drag under way, if any, ends: the canvas is unfrozen.
    virtual void endDrag() = 0;

private:
    bool inBaseHandling = false;
    // Depth of slider handlings inside the outer one.
    int nestedHandling = 0;
};
