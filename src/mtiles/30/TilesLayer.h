// The canvas object that draws the current tile set, coarsest tiles first, each scaled into its screen rectangle,
// at its own canvas level (6 under the vector map, 30 over it), and keeps the imagery credit line up to date.
#pragma once

#include <atomic>

#include "mapengine/CanvasObject.h"
#include "mapengine/MapObjectPainter.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"

class Font;
class TileSet;
class TilesCreditItem;

// Threads: sets arrive on the tiles component's trigger thread, painting runs on the canvas's render thread; the
// lock keeps a set from being replaced while it is drawn.
class TilesLayer : public CanvasObject, public MapObjectPainter {
public:
    // The canvas levels the layer is entered at: the top list, under and over the vector map.
    static const int LEVELS[3];
    static constexpr int LEVEL_UNDER = 6;
    static constexpr int LEVEL_OVER = 30;
    // How long the credit line stays after a new set.
    static constexpr int CREDIT_DISPLAY_MS = 4000;

    // With a status painter registered, makes the credit line and joins the painter's column.
    TilesLayer();
    // Deletes the set and the credit line.
    ~TilesLayer() override;
    TilesLayer(const TilesLayer&) = delete;
    TilesLayer& operator=(const TilesLayer&) = delete;

    bool instanceof(int classId) const override;

    void setLevel(int level) { this->level = level; }
    int getLevel() const { return level.load(); }
    // 0, 6, 30, 0, ...
    void stepLevel();
    // The credit line's font (not owned).
    void setFont(Font* font);

    // Takes the set over (decoding its images now); null empties the layer. Builds the credit text and the
    // loaded share.
    void setTiles(TileSet* set);
    // The tile count of the current set, -1 without one.
    int currentTileCount();

    // Painter face: the tiles at the layer's own level, for a supported view only.
    void paint(VLKObject* object, int level, MapTransform* view, Graphics* graphics) override;
    bool hitTest(VLKObject* object, int level, MapTransform* view, int x, int y, int tolerance) override;

    // Only a flat, north-up view that draws in one band shows tiles; no view at all counts as supported.
    static bool isUnsupportedView(MapTransform* view);
    // "Imagery @ " and the set's credits in order, each whole credit once, joined by ", "; empty without tiles.
    static String creditText(TileSet* set);

    TilesCreditItem* getCreditItem() const { return creditItem; }

private:
    void paintTiles(Graphics* graphics, MapTransform* view);

    std::atomic<int> level{LEVEL_OVER};
    TileSet* tiles = nullptr;
    Mutex lock;
    TilesCreditItem* creditItem = nullptr;
};
