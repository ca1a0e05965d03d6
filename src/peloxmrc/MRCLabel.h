// A declared box of text lines at a map position, which paints itself: colours, anchor and pixel offsets.
#pragma once

#include "mapengine/MapObjectPainter.h"
#include "mawt/Color.h"
#include "mawt/Font.h"
#include "mawt/Rectangle.h"
#include "maplet/ObjectInfoProvider.h"
#include "peloxmrc/MRCLocation.h"

class Graphics;

// A label reads none of the base declaration fields (no icon, rules, handler or properties); every record is read
// as a declaration and kept (an update as a copy). The text box is measured at the first paint and then kept.
class MRCLabel : public MRCLocation, public MapObjectPainter, public ObjectInfoProvider {
public:
    // The label is its own canvas painter and text provider; its font is plain "SansSerif" of size 10 times the
    // owner's line-width factor.
    MRCLabel(MRCObjectOwner* owner, const String& id);
    ~MRCLabel() override;

    bool instanceof(int classId) const override;
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    void computeMapCoordinates(VLKPMap* map) override;
    void prepareIcon(MapTransform* view) override;

    // Draws the box and its lines in every phase but 99, when visible and placed.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;
    // Mode 0 appends "MRCLabel".
    void getObjectInfo(int mode, VLKObject* object, String& text) override;
    // All lines without separator.
    String getText();

    Vector lines{2};
    Color* inkColor = nullptr;
    Color* backgroundColor = nullptr;
    Color* frameColor = nullptr;
    Font font;
    String anchor;
    // The text box relative to the screen position, or null before the first paint.
    Rectangle* textBox = nullptr;

private:
    void measure(Graphics* graphics);
    void clearLines();
};
