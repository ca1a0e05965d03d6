// The data counter of the status column: "<n> kb" transferred with the map service, drawn at the bottom right of the
// canvas for a while after each change.
#pragma once

#include <atomic>
#include <cstdint>

#include "mawt/Color.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mutil/UITriggerClient.h"
#include "pelox/StatusBox.h"
#include "pelox/StatusItem.h"
#include "peloxmc/TrafficCounter.h"

class Font;

// Threads: counted and configured on the UI thread (its tick is a UI trigger client, as session changes are);
// painted on the canvas's render thread. lock guards the text, font, colour and scale the two share.
class TrafficVolumeItem : public StatusItem, public UITriggerClient {
public:
    // Distances of the box from the canvas's right and bottom edges, in pixels at scale 1.
    static constexpr int RIGHT_MARGIN = 5;
    static constexpr int BOTTOM_MARGIN = 42;

    // Joins painter's column, shown displayTime ms after each change, and ticks on the trigger of the painter's
    // application; counts the session of the painter's session holder.
    TrafficVolumeItem(StatusPainter* painter, int displayTime);
    ~TrafficVolumeItem() override;
    TrafficVolumeItem(const TrafficVolumeItem&) = delete;
    TrafficVolumeItem& operator=(const TrafficVolumeItem&) = delete;

    // font is not owned (a skin font); none draws in the default font. scale multiplies the margins.
    void configure(Font* font, const Color& textColour, int scale);
    // Reads the session's counters; a change makes the new figure and shows it again.
    void update();
    // The data counter switched on or off.
    void setActivated(bool flag);
    String getText();

    // Goes after the items that ask to be first.
    bool insertFirst(StatusPainter* painter, int displayTime) override { return false; }
    // Draws the box at the bottom right of the graphics' clip, whatever the column's place; the box and the shared
    // width both take the larger of the two.
    void paint(MapTransform* view, Graphics* graphics, int x, int y, int16_t& commonWidth) override;
    int getHeight() override { return height.load(); }
    // Hidden while nothing has been counted yet.
    bool isVisible(int64_t now) override;

    int getInterval() override { return 1000; }
    void onTrigger() override { update(); }

private:
    // Touched by update only.
    TrafficCounter counter;
    Mutex lock;
    String text;
    Font* font = nullptr;
    Color textColour{255, 255, 0, 255};
    int scale = 1;
    // The box belongs to the painting thread.
    StatusBox box;
    std::atomic<int> height{0};
    Trigger* trigger = nullptr;
};
