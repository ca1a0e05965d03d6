// Shows one content widget through a viewport, with horizontal and vertical scroll bars that appear only while the
// content is larger than the view; the content jumps or slides to the scroll position.
#pragma once

#include "mawt/Rectangle.h"
#include "mwt/MWTComponent.h"

class Scrollbar;

class ScrollPane : public MWTComponent {
public:
    enum { SET_CONTENT = 900, SET_H_INCREMENTS = 901, SET_V_INCREMENTS = 902 };

    ScrollPane() = default;
    bool instanceof(int classId) const override;
    void initSkin(MWTComponent* parent, const String* skinName) override;
    void update(Graphics& g, bool force) override;
    void layout(int w, int h) override;
    int handleSkinEvent(int id, MWTComponent* source, int x, int y, bool flag, Object* arg, Event* event) override;

    Scrollbar* verticalBar = nullptr;
    Scrollbar* horizontalBar = nullptr;
    MWTComponent* content = nullptr;
    // A negative unit is that many per cent of the view, with the view as block.
    int hUnit = 0;
    int hBlock = 0;
    int vUnit = 0;
    int vBlock = 0;
    bool animated = false;
    // Margins: x left, y top, width right, height bottom.
    Rectangle insets;
    int viewWidth = 0;
    int viewHeight = 0;

private:
    void setContent(MWTComponent* widget);
    // Sends the range and increments to a needed bar.
    void feed(Scrollbar* bar, int range, int view, int unitSetting, int blockSetting);
};
