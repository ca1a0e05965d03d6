// A declared box of text lines at a map position, which paints itself: colours, anchor and pixel offsets.
#include "peloxmrc/MRCLabel.h"

#include <cstdint>

#include "mapengine/MapObjectClassIds.h"
#include "mapengine/MapTransform.h"
#include "mapengine/VLKPMap.h"
#include "mapengine/ViewMath.h"
#include "maplet/MapletClassIds.h"
#include "mawt/FontMetrics.h"
#include "mawt/Graphics.h"
#include "mbase/Math.h"
#include "peloxmrc/MRCObjectOwner.h"
#include "peloxmrc/PeloxMrcClassIds.h"
#include "peloxmrc/RecordColor.h"
#include "peloxmrc/RecordFields.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Called from the constructor's initialiser list, so it takes the owner as an argument. With no
// owner the factor is 1.0 and the size 10; a factor of 1.5 gives 15.
int fontSize(MRCObjectOwner* owner)
{
    double factor = owner ? owner->getLineWidthFactor() : 1.0;
    return ViewMath::truncInt(factor * 10.0);
}

// Adds in 64 bits and clamps afterwards, because an int sum could overflow for a label far off
// screen: 2147483647 + 4 must not wrap to a negative position.
int add(int a, int64_t b) { return Math::clampToInt(int64_t(a) + b); }

}  // namespace

MRCLabel::MRCLabel(MRCObjectOwner* owner, const String& id)
    : MRCLocation(owner, id), font(u"SansSerif", 0, fontSize(owner), 0, true)
{
    painter = this;
    infoProvider = this;
}

MRCLabel::~MRCLabel()
{
    // The lock belongs to the base class and is still alive here. It is released again before the
    // base destructor runs, which takes it for its own members.
    mgLock.lock();
    clearLines();
    delete inkColor;
    delete backgroundColor;
    delete frameColor;
    delete textBox;
    mgLock.unlock();
}

bool MRCLabel::instanceof(int classId) const
{
    return classId == OID_MRCLABEL || classId == OID_MAPOBJECTPAINTER || classId == OID_OBJECTINFOPROVIDER ||
           MRCLocation::instanceof(classId);
}

// The vector holds plain pointers, so the strings are deleted first and the slots dropped after.
// Callers hold mgLock, since paint walks the same vector.
void MRCLabel::clearLines()
{
    for (int i = 0; i < lines.size(); i++)
        delete static_cast<String*>(lines.elementAt(i));
    lines.removeAllElements(false);
}

// Replaces the base reading altogether. A field the record lacks keeps its present value, so an
// update may carry just what changes; if a field occurs twice, the later one wins.
void MRCLabel::readDeclaration(MGeneric* record, bool isUpdate)
{
    if (isUpdate) {
        // The sender deletes an update record after the update: the label keeps its own copy.
        if (!record)
            return;
        record = RecordFields::copy(record);
    }
    mgLock.lock();
    keepRecord(record);
    // Stops paint from drawing at the old position until computeMapCoordinates has run again.
    placed = false;
    int n = record ? record->getFieldCount() : 0;
    for (int i = 0; i < n; i++) {
        int type = record->getDescriptor()->getType(i);
        // Both name and type must match; a field with a known name but another type is passed
        // over.
        auto is = [&](const MCHAR* name, int wanted) { return type == wanted && RecordFields::named(record, i, name); };
        if (is(u"Coordinate", D::MGENERIC)) {
            RecordFields::readPair(record->getMGENERIC(i), longitude, latitude);
        } else if (is(u"Text", D::STRING_ARR)) {
            clearLines();
            for (int e = 0; e < record->getARRLength(i); e++) {
                const MCHAR* line = record->getARRSTRING(i, e);
                // A null entry becomes an empty line, so it still takes its height in the box.
                lines.addElement(new String(line ? line : u""));
            }
        } else if (is(u"InscriptionColor", D::MGENERIC)) {
            RecordColor::replace(inkColor, record->getMGENERIC(i));
        } else if (is(u"BgrdColor", D::MGENERIC)) {
            RecordColor::replace(backgroundColor, record->getMGENERIC(i));
        } else if (is(u"FrameColor", D::MGENERIC)) {
            RecordColor::replace(frameColor, record->getMGENERIC(i));
        } else if (is(u"CanvasAnchor", D::STRING)) {
            canvasAnchor = record->getSTRING(i);
        } else if (is(u"Anchor", D::STRING) || is(u"LabelAnchor", D::STRING)) {
            anchor = record->getSTRING(i);
        } else if (is(u"XOffset", D::INT)) {
            xOffset = record->getINT(i);
        } else if (is(u"YOffset", D::INT)) {
            yOffset = record->getINT(i);
        }
    }
    // Text in the colour of its background would not show.
    if (backgroundColor && inkColor && backgroundColor->equals(inkColor))
        backgroundColor->setRGBA(255, 255, 255, 255);
    mgLock.unlock();
}

// Unlike the base method, this leaves a label that is already placed where it is; only a newly
// read record, which clears placed, lets it move. checkPlacement merely logs, hence the second
// test.
void MRCLabel::computeMapCoordinates(VLKPMap* map)
{
    mgLock.lock();
    checkPlacement(map);
    if (!placed && map)
        placeAtCoordinate(map);
    mgLock.unlock();
}

// Empty on purpose of the override: the base method would choose a rule and ask the owner for an
// icon.
void MRCLabel::prepareIcon(MapTransform* view) {}

// Works out the box relative to the label's point, centred at first and then shifted by half its
// size per anchor direction. With two lines, the widest 60, and a font height of 14, the box is 68
// by 30 and starts at (-34, -15). NORTH moves the top to -30, so the box ends at the point; EAST
// moves the left edge to 0.
void MRCLabel::measure(Graphics* graphics)
{
    FontMetrics* metrics = graphics->getFontMetrics(font);
    int64_t width = 0, height = 2;
    for (int i = 0; i < lines.size(); i++) {
        int w = metrics->stringWidth(*static_cast<String*>(lines.elementAt(i)));
        width = w > width ? w : width;
        height += metrics->getHeight();
    }
    delete metrics;
    // The 8 leaves 4 pixels on either side of the text, matching the 4 that paint adds to the left
    // edge.
    width = Math::clampToInt(width + 8);
    height = Math::clampToInt(height);
    int64_t bx = -width / 2, by = -height / 2;
    // Substring tests, with the vertical and horizontal parts checked separately, so "NORTHEAST"
    // shifts the box both ways.
    if (anchor.indexOf(String(u"NORTH")) >= 0)
        by -= height / 2;
    else if (anchor.indexOf(String(u"SOUTH")) >= 0)
        by += height / 2;
    if (anchor.indexOf(String(u"EAST")) >= 0)
        bx += width / 2;
    else if (anchor.indexOf(String(u"WEST")) >= 0)
        bx -= width / 2;
    textBox = new Rectangle(Math::clampToInt(bx + xOffset), Math::clampToInt(by + yOffset), int(width), int(height));
}

void MRCLabel::paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics)
{
    mgLock.lock();
    if (!visible || !placed || level == 99 || !view || !graphics) {
        mgLock.unlock();
        return;
    }
    int sx = 0, sy = 0;
    view->mapToScreen(x, y, 0, sx, sy);
    if (!textBox)
        measure(graphics);
    FontMetrics* metrics = graphics->getFontMetrics(font);
    int left = add(sx, textBox->x), top = add(sy, textBox->y);
    graphics->setFont(font);
    // Fill, frame and text are drawn in this order, as a later fill would cover the others.
    if (backgroundColor) {
        graphics->setColor(*backgroundColor);
        graphics->fillRect(left, top, textBox->width, textBox->height);
    }
    if (frameColor) {
        graphics->setStroke(1, frameColor, 1);
        graphics->drawRect(left, top, textBox->width - 1, textBox->height - 1);
    }
    if (inkColor)
        graphics->setColor(*inkColor);
    // With top 100, ascent 11 and font height 14, the baselines are 112, 126 and so on.
    int baseline = add(top, int64_t(metrics->getAscent()) + 1);
    for (int i = 0; i < lines.size(); i++) {
        graphics->drawString(*static_cast<String*>(lines.elementAt(i)), add(left, 4), baseline);
        baseline = add(baseline, metrics->getHeight());
    }
    delete metrics;
    mgLock.unlock();
}

bool MRCLabel::hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) { return false; }

void MRCLabel::getObjectInfo(int mode, VLKObject* object, String& text)
{
    if (mode == 0)
        text.append(u"MRCLabel");
}

String MRCLabel::getText()
{
    // Held over the whole loop, so the text never mixes lines from before and after an update.
    mgLock.lock();
    String text;
    for (int i = 0; i < lines.size(); i++)
        text.append(*static_cast<String*>(lines.elementAt(i)));
    mgLock.unlock();
    return text;
}
