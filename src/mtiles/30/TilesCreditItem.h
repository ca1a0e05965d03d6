// The status line of the tiles layer: a box with the share of the view that is loaded and, beside it, the imagery
// credit wrapped at two thirds of the canvas width, in red.
#pragma once

#include <atomic>
#include <vector>

#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "pelox/StatusBox.h"
#include "pelox/StatusItem.h"

class Font;
class FontMetrics;

class TilesCreditItem : public StatusItem {
public:
    // Share of the canvas width a credit line may fill.
    static constexpr double LINE_SHARE = 0.67;

    TilesCreditItem();
    ~TilesCreditItem() override;
    TilesCreditItem(const TilesCreditItem&) = delete;
    TilesCreditItem& operator=(const TilesCreditItem&) = delete;

    // The credit goes first in the column.
    bool insertFirst(StatusPainter* painter, int displayTime) override { return true; }
    // The box (for a percentage from 0 to 100) at (x, y), the first credit line 5 pixels right of it, the
    // following lines at x, one box height apart.
    void paint(MapTransform* view, Graphics* graphics, int x, int y, int16_t& commonWidth) override;
    // What the last paint covered below its y.
    int getHeight() override { return height.load(); }

    // A new credit text: the lines are made again at the next paint.
    void setText(const String& text);
    String getText();
    // Shown again (its display time restarts) when it is enabled.
    void setPercentage(int p);
    int getPercentage() const { return percentage.load(); }
    // Not owned (a skin font); none uses the default font.
    void setFont(Font* font);

    // The lines of the text for a canvas maxWidth pixels wide, measured with metrics; kept while neither the
    // text's width nor the canvas width changes.
    void wrapLines(int canvasWidth, FontMetrics* metrics);
    std::vector<String> getLines();

private:
    // Under lock.
    void makeLines(int maxWidth, FontMetrics* metrics);

    // Guards the text, the lines and the widths they were made for.
    Mutex lock;
    std::vector<String> lines;
    String text;
    int lastTextWidth = 0;
    int lastCanvasWidth = 0;
    std::atomic<int> percentage{0};
    // The box and the text position belong to the painting thread.
    StatusBox box;
    std::atomic<Font*> font{nullptr};
    int textPosition = 0;
    std::atomic<int> height{0};
};
