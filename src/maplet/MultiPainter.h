// The layered painter of a maplet map: per layer and zoom it decides what is drawn with which colours, widths,
// fonts and symbols, draws the layers in the canvas's level loop, answers hit tests and gives objects' texts.
#pragma once

#include <vector>

#include "mapengine/MapEventListener.h"
#include "mapengine/MapLabelRenderer.h"
#include "maplet/LayerAttributes.h"
#include "maplet/ObjectInfoProvider.h"
#include "mawt/Point.h"
#include "mawt/Rectangle.h"
#include "mbase/Hashtable.h"
#include "mbase/Integer.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/TrigTables.h"

class ChunkAllocator;
class FontMetrics;
class Graphics;
class LabelGrid;
class MImageLib;
class MapCanvas;
class Maplet;
class MapTransform;
class PointBuffer;
class Properties;
class VLKObject;
class VLKObjectCursor;
class VLKPLayer;
class VLKPMap;

// Levels of the canvas's draw loop fix the stacking: areas 5; line casings 11, bodies 12, centre lines 13,
// 3D edges 14, direction arrows 15; point symbols 16 (25 for layers close to their zoom limit); area labels 21,
// shields 22, line labels collected at 23 and written at 24.
//
// Runs on the canvas's render thread under the canvas lock and the map's lock; getObjectInfo runs on the UI
// thread inside the canvas's hit test, which holds the same locks; getLayerRequest runs on the thread that asks
// for the map's areas, under the map's lock.
class MultiPainter : public MapEventListener, public ObjectInfoProvider, public MapLabelRenderer {
public:
    static constexpr int SYMBOL_SETS = 1000;
    static constexpr int SYMBOLS_PER_SET = 10;

    // Fills the attribute table from every key of properties that starts with a digit (properties are read here
    // only and stay the caller's); the point buffer is the panel's and stays its own. maplet (may be null: no
    // symbols) serves the symbol strips.
    MultiPainter(Maplet* maplet, Properties* properties, const String& symbolPath, PointBuffer* pointBuffer);
    ~MultiPainter() override;

    bool instanceof(int classId) const override;

    // Keeps both and picks every layer's attributes.
    void setMap(VLKPMap* map, MapCanvas* canvas) override;
    void getVisibleLayers(MapTransform* view, unsigned char* flags) override;
    void paintMap(Graphics* graphics, MapTransform* view) override;
    bool paintLayer(VLKObjectCursor* cursor, int level) override;
    bool pickObjects(VLKObjectCursor* cursor, MapTransform* view, int level, int x, int y, int tolerance,
                     VLKObject*& result) override;
    bool getLayerRequest(MapTransform* view, unsigned char* flags, int* minPixels, int* minDetail) override;
    bool getDisplacement(int objectId, int& dx, int& dy) override;

    // The text of object for a selection (mode 0), a tooltip (1) or a label (2).
    void getObjectInfo(int mode, VLKObject* object, String& text) override;
    // Doubles the label spacings for high-resolution screens.
    void setHiRes(bool on);
    // One attribute line per layer of map, in layer order; layers without a line get defaultAttributes. A
    // subclass that adjusts the attributes for its screen does it here, after the base.
    virtual void initialize(VLKPMap* map);
    // Replaces the two label fonts (the one of final frames and the one of quick frames) that the first draw
    // would make otherwise; called before the first setMap.
    void setLabelFonts(const Font& normal, const Font& quick);
    // Under the map's lock: picks the attributes again when the map's layers are no longer those of the table
    // (the service describes a map anew when it is opened again, possibly with other layers).
    void followLayers();
    // The attributes of layer; defaultAttributes for a layer the painter does not know.
    LayerAttributes* attributesOf(const VLKPLayer* layer);
    // Whether the layer's objects carry a number in field 1 (a point's own symbol, a line's one-way flag): a
    // second field that holds a text or a fraction gives none.
    static bool hasNumberField(const VLKPLayer* layer);
    // The strip that holds symbol; a missing one is asked of the maplet, and null until it has arrived. Null
    // for numbers outside the sets.
    MImageLib* symbolSet(int symbol);
    // Forgets the maplet, waiting for a request to it in progress: a painter kept for a render thread that would
    // not stop outlives its maplet, and asks for no strips from then on.
    void detachMaplet();

    LabelGrid* grid;
    String symbolPath;
    unsigned char hideLayerNames = 0;
    // Cleared by setMap; kept for subclasses.
    int counters[2] = {0, 0};
    Hashtable attributesByNumber;
    LayerAttributes** layerAttributes = nullptr;
    // The number of each layer the table was picked for.
    int* layerNumbers = nullptr;
    int layerAttributeCount = 0;
    int antiAliasing = 1;
    int quickSkipFlags = 43;
    MapTransform* view = nullptr;
    MapTransform* view3D = nullptr;
    Rectangle screenRect;
    // Not owned: the strips live in the application's resource cache.
    MImageLib* symbolSets[SYMBOL_SETS] = {};
    MapCanvas* canvas = nullptr;
    Graphics* graphics = nullptr;
    // Read and cleared under mapletLock.
    Maplet* maplet;
    Mutex mapletLock;
    Point scratchPoint{0, 0};
    Rectangle scratchRect;
    TrigTables trig;
    VLKPMap* map = nullptr;
    // Texts written in this draw; lives in the draw's pool.
    Hashtable* drawnTexts = nullptr;
    ChunkAllocator* pool = nullptr;
    PointBuffer* pointBuffer;
    // Object id to the (dx, dy) in pixels by which its symbol moved in the last draw.
    Hashtable displacements;
    LayerAttributes defaultAttributes;
    Integer scratchKey{0};
    int spacing[6] = {1, 1, 2, 3, 4, 5};

    // The draw in progress.
    VLKPLayer* currentLayer = nullptr;
    LayerAttributes* current = nullptr;
    VLKObjectCursor* cursor = nullptr;
    int level = 0;
    int minObjectSize = 0;
    VLKObject* object = nullptr;

    MultiPainter(const MultiPainter&) = delete;
    MultiPainter& operator=(const MultiPainter&) = delete;

    // The longest steep run of the last projection in pointBuffer, as (first index, last index) in out.
    void findStraightStretch(Point& out);

protected:
    bool paintAreas();
    void labelAreas();
    bool paintLines();
    void labelLines();
    void paintShields();
    bool paintPoints();
    // Marks the box around (x, y) (from the ascent above the baseline to dy below, over the text's width with
    // text) in the grid; true when any of it was taken already, and then nothing is marked.
    bool reserveBox(int x, int y, const String* text, int dx, int dy, FontMetrics* metrics);
    // The object lies outside the view or is smaller than the least size on both sides.
    bool skipObject();

private:
    // The lines of one layer as a flat casing pass projected them for one visible rectangle, per object that the
    // pass did not skip: 0 for one it did not draw, else its point count n (-n when a centre line's narrower margin
    // could cut it), then its x and its y values. The body pass clips with the same margin and step, so it strokes
    // the same points again instead of fetching and projecting every object once more; the centre line pass
    // meets the same objects in the same order and takes the points of those whose count is positive.
    struct ProjectedLines {
        const VLKPLayer* layer = nullptr;
        Rectangle rect;
        int margin = 0;
        int step = 0;
        std::vector<int> points;
        // Set when the pass starts, for its objects: the map rectangle grown by one pixel (right and bottom
        // exclusive), and the screen window of the centre line's clip (low inclusive, high exclusive).
        int64_t mapLeft = 0, mapTop = 0, mapRight = 0, mapBottom = 0;
        int screenLeft = 0, screenTop = 0, screenRight = 0, screenBottom = 0;
    };
    // The casing pass's record for the layer, rectangle, margin and step of this draw; null when there is none.
    const ProjectedLines* projectedLines(int margin, int step) const;
    // A record started for the current layer (its points of an earlier draw dropped).
    ProjectedLines* startProjectedLines(int margin, int step);
    // Appends the current object with the n points in pointBuffer (n below 2: not drawn).
    void keepProjected(ProjectedLines& lines, int n);

    // reserveBox for a box already measured (right and bottom exclusive).
    bool reserveRect(int left, int top, int right, int bottom);
    void forgetDisplacements();
    // Remembers text as written in this draw; false when it was already.
    bool textDrawn(const String& text);
    void rememberText(const String& text);

    // Records of this draw: the first projectedCount entries; the others keep their buffers for later draws.
    std::vector<ProjectedLines> projected;
    size_t projectedCount = 0;
};
