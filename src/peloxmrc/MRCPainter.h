// The painter of the map rendering component's objects: icons of locations, lines, areas and icons along lines
// in the canvas's draw phases, their hit tests, the mouse-over highlight, and line offsets in fixed point.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mapengine/LabelGrid.h"
#include "mapengine/MapEventListener.h"
#include "mapengine/MapObjectPainter.h"
#include "mapengine/PointBuffer.h"
#include "maplet/ObjectInfoProvider.h"
#include "maplet/ObjectPainter.h"
#include "mawt/Color.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mutil/Listener.h"
#include "peloxmrc/IconStyle.h"

class MRC;
class MRCLocation;
class MRCPolyline;
class TMDMapAnimation;
class VLKPLayer;

// Faces: map-object painter (the canvas draws and hit-tests the objects through it), layer painter (a map's
// painter on the canvas), object painter (pointer events), text provider and listener (view changes).
//
// Threads: paint runs on the canvas's render thread and hitTest on the thread that asks the canvas for the objects
// at a point; the canvas holds its lock during both, so the work fields (current icon, point buffers) need no lock
// of their own. Each object is read under its mgLock. Pointer events arrive on the UI thread: the mouse-over
// object is guarded by stateLock, which is held while it is unmarked (under its mgLock); the highlighted id is
// written under stateLock and read without it, since a paint reads it under an object's mgLock.
class MRCPainter : public MapObjectPainter,
                   public MapEventListener,
                   public ObjectPainter,
                   public ObjectInfoProvider,
                   public Listener {
public:
    // The draw phases that draw: areas, roads and icon coverage, other lines and icons.
    static constexpr int PHASE_AREAS = 10;
    static constexpr int PHASE_ROADS = 20;
    static constexpr int PHASE_OTHER = 30;
    // The highlighted id when no object is highlighted (the canvas numbers its objects -1, -2, ...).
    static constexpr int NO_HIGHLIGHT = 0x7FFFFFFF;
    // The largest icon, in metres on the ground, when an object names none.
    static constexpr int DEFAULT_ICON_METRES = 300;
    // Widths, offsets and icon sizes of line rules (any ints from the map service) are held within this many
    // pixels: farther off the canvas nothing is drawn anyway, and the margins around it stay in the int range.
    static constexpr int MAX_OFFSET = 1 << 16;

    explicit MRCPainter(MRC* owner);
    // Leaves the canvas's listeners.
    ~MRCPainter() override;
    // 814, 354, 522, 352 and 510.
    bool instanceof(int classId) const override;

    // Map-object face: level is the draw phase.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    // The screen point (x, y) within tolerance pixels of a line, inside an area or on an opaque pixel of an icon;
    // asked once per object, at the canvas's top level (0).
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

    // Layer-painter face: binds the canvas once; with a map (a dynamic map's painter) the map's layers get their
    // scale ranges from their records (fields 0 upper and 1 lower metres per pixel; without them never drawn),
    // cleared forced flags and empty symbol filters, and the painter listens to the canvas's views.
    void setMap(VLKPMap* map, MapCanvas* canvas) override;
    // Layer i is visible strictly inside its range when it is forced or has a symbol filter.
    void getVisibleLayers(MapTransform* view, unsigned char* flags) override;
    // Pass 0, before the layers: keeps graphics and view, clears the icon-area counter, updates the zoom level.
    void paintMap(Graphics* graphics, MapTransform* view) override;
    // Draws the shown objects of the cursor's layer: points (type 1) as icons, lines (3) and areas (4, passes 10
    // to 30) as lines in the default width and their colour attribute. Always false.
    bool paintLayer(VLKObjectCursor* cursor, int level) override;
    // The screen point hits an icon of a forced point layer (level 30), a line (level 10) or the inside of an area
    // of a forced layer (level 10); each hit is left in result.
    bool pickObjects(VLKObjectCursor* cursor, MapTransform* view, int level, int x, int y, int tolerance,
                     VLKObject*& result) override;
    bool getLayerRequest(MapTransform* view, unsigned char* flags, int* minPixels, int* minDetail) override;

    // Layer controls, by the layer's index in the painter's map: the forced flag, and the symbol filter reset for
    // the flag (a disabled layer gets an empty include list, an enabled one an empty exclude list).
    void setLayerEnabled(int index, bool enabled);
    bool isLayerForced(int index);
    bool isLayerObjectShown(VLKPLayer* layer, VLKObject* object);
    // The layer's type id: its record's int field 3, -1 without one.
    static int getLayerId(VLKPLayer* layer);
    // The component goes: the painter leaves the canvas's listeners, ends its animation's binding and draws nothing
    // more.
    void detach();
    // The animation bound by setMap (the panel's "TMDMAPANIMATION" naming this map), or null.
    TMDMapAnimation* getAnimation();
    // The animation goes (or the painter does): off the canvas, unbound; nothing when it is not this painter's.
    void releaseAnimation(TMDMapAnimation* which);

    // Layer templates: declared objects whose paint rules style the objects of layers, by layer type id. typeIds
    // empty: every layer's type id. Without symbol texts the template becomes the type's default; with them it
    // styles the objects of those symbol numbers (object field 4 as decimal text).
    void setLayerTemplates(const std::vector<int>& typeIds, const std::vector<String>& symbolTexts,
                           MRCLocation* layerTemplate);
    // The same with the type ids as decimal texts (those that are no number are passed over).
    void setLayerTemplatesByName(const std::vector<String>& typeIdTexts, const std::vector<String>& symbolTexts,
                                 MRCLocation* layerTemplate);
    bool hasLayerTemplate(VLKPLayer* layer);
    // The template of the object's symbol number, else the layer's default; null without one.
    MRCLocation* getLayerTemplate(VLKObject* object, VLKPLayer* layer);
    // A declared object goes: no layer is styled by it any more.
    void forgetTemplate(MRCLocation* layerTemplate);

    // Object-painter face: 501 press, 502 release, 503 move, 504 enter, 505 exit, 506 drag go to the component's
    // event handler by the object's id; 503 and 504 make an object that accepts mouse-over the highlighted one.
    int handleObjectEvent(VLKObject* object, int eventId, int x, int y, bool rightButton, int clickCount,
                          int modifiers) override;
    // Text face: the description (mode 0 up to its first "|" from index 2 on, other modes with line breaks).
    void getObjectInfo(int mode, VLKObject* object, String& text) override;
    // Listener face: code 1 from the canvas brings a new view, whose resolution updates the zoom level.
    int notification(ListenerSupport* source, MWORD w1, MWORD w2, MWORD w3, MWORD w4, MWORD w5, MWORD w6) override;

    // Drawing operations.
    virtual void paintLocation(MRCLocation* object, int phase, MapTransform* view, Graphics* graphics);
    // layer: the dynamic layer of a layer object, null for a declared object; point: the object with the map
    // point; screenPlaced: point's coordinates are -1..1 of the canvas shifted by dx, dy; force: drawn only in
    // phase 0 (on screen).
    virtual void drawIcon(VLKPLayer* layer, VLKObject* point, bool screenPlaced, int dx, int dy, int symbolId,
                          const String* label, Graphics* graphics, int phase, bool force);
    virtual void paintPolylineObject(VLKObject* shape, MRCPolyline* rules, int phase, MapTransform* view,
                                     Graphics* graphics);
    // width < 0: the zoom-dependent default; offsetPixels signed, right of the direction of travel.
    virtual void strokePolyline(int phase, VLKPLayer* layer, VLKObject* object, MapTransform* view,
                                Graphics* graphics, int width, const Color* lineColour, const Color* arrowColour,
                                int offsetPixels, bool closed);
    virtual void fillPolygon(int phase, VLKObject* object, MapTransform* view, Graphics* graphics,
                             const Color* colour);
    virtual void paintIconsAlongLine(Graphics* graphics, const PointBuffer& points, int symbol, const String& logo,
                                     int spacing, int iconSize, double iconScale, int offset);
    // Resolves the icon of point into the current icon; false when there is no image to show.
    virtual bool resolveLayerIcon(VLKPLayer* layer, VLKObject* point, MapTransform* view, int symbol,
                                  const String* logo);
    virtual bool loadIcon(int symbol, const String& logo, double scale, int minSize);
    virtual void drawIconImage(Graphics* graphics, Image* image, int x, int y, int transparency);
    virtual void drawScaledImage(Graphics* graphics, Image* image, int x, int y, int width, int height);
    virtual bool isViewRotated(MapTransform* view);
    // The hit test of an icon at the map point (x, y): inside its rectangle (widened by margin) on an opaque
    // pixel of its cell.
    virtual bool paintIconAt(int x, int y, bool screenPlaced, VLKPLayer* layer, VLKObject* point, int dx, int dy,
                             int symbolId, const String* label, MapTransform* view, int margin);

    // The line parallel to the n points at offset pixels (negative: left of the direction of travel, positive:
    // right), |offset| - 1/2 pixel away, into out; factors (factorCount of them, may be null) scale the distance
    // point by point. Joints turning back by more than about 130 degrees are dropped; sharper joints meet at the
    // miter point.
    static void offsetPolyline(const int* xs, const int* ys, int n, double offset, PointBuffer& out,
                               const double* factors, int factorCount, PointBuffer& work);

    // A declared object goes: no pointer state refers to it any more.
    void forgetObject(VLKObject* object);
    int getHighlightedId();

    MRC* owner;
    // The view of the paint in progress (not owned).
    MapTransform* view = nullptr;
    MapCanvas* canvas = nullptr;
    VLKPMap* map = nullptr;
    IconStyle currentIcon;
    Color workColour;
    Color defaultLineColour{119, 119, 119, 255};

    MRCPainter(const MRCPainter&) = delete;
    MRCPainter& operator=(const MRCPainter&) = delete;

private:
    // The pixels of the component's zoom level plus extra, held to the int range.
    int zoomPixels(int extra) const;
    // Binds the panel's animation when it names this painter's map.
    void bindAnimation();
    void drawArrows(Graphics* graphics, const PointBuffer& points, int width);
    // Places icons along the screen points (already clipped), spacing pixels apart.
    void placeIconsAlong(Graphics* graphics, const PointBuffer& points, int spacing);

    String stripName;
    String noSuffix;
    // Per layer of the map: scale range, forced flag and symbol filters; guarded by layerLock (the component
    // changes them from its threads while the render thread reads them).
    struct LayerState {
        int upper = -1;
        int lower = 0x7FFFFFFF;
        bool forced = false;
        bool hasInclude = false;
        bool hasExclude = false;
        std::vector<int> include;
        std::vector<int> exclude;
    };
    std::vector<LayerState> layerStates;
    Mutex layerLock;
    // Layer icons by key (layer type id, plus object id x 10000 for logos per object) and scale step 0 to 10.
    std::unordered_map<int64_t, std::array<IconStyle, 11>> layerIcons;
    std::unordered_map<int64_t, std::array<bool, 11>> layerIconsKept;
    std::vector<int> loggedNoLogo;
    // Guarded by layerLock: read by the render thread, ended by detach.
    TMDMapAnimation* animation = nullptr;
    // Templates by layer type id (default, and by symbol number); guarded by layerLock.
    std::unordered_map<int, MRCLocation*> defaultTemplates;
    std::unordered_map<int, std::unordered_map<int, MRCLocation*>> symbolTemplates;
    Graphics* layerGraphics = nullptr;
    String logoName;
    String attributeText;
    int intAttribute(VLKPLayer* layer, VLKObject* object, int objectField, int layerField, int fallback);
    // The string attribute into out; false when neither the object nor the layer has it.
    bool stringAttribute(VLKPLayer* layer, VLKObject* object, int objectField, int layerField, String& out);
    bool perObjectLogos(VLKPLayer* layer);
    const String& getLogoName(VLKPLayer* layer, VLKObject* object);
    void paintLayerPoint(MRCLocation* layerTemplate, VLKPLayer* layer, VLKObject* object, int pass);
    void paintLayerLine(MRCLocation* layerTemplate, VLKPLayer* layer, VLKObject* object, int pass, bool closed);
    int symbolNumber(VLKObject* object);
    PointBuffer geometry;
    PointBuffer strokeBuffer;
    PointBuffer offsetBuffer;
    PointBuffer offsetWork;
    LabelGrid grid;
    bool listening = false;
    Mutex stateLock;
    VLKObject* mouseOverObject = nullptr;
    std::atomic<int> highlightedId{NO_HIGHLIGHT};
};
