// The base of every map object that map commands declare: a point with an icon, its declaration fields, paint
// rules by resolution, handler and properties, its place in map units and the lock that guards it.
#pragma once

#include "maplet/MapLayer.h"
#include "mbase/Hashtable.h"
#include "mbase/Mutex.h"
#include "mbase/String.h"
#include "mbase/Vector.h"
#include "peloxmrc/IconStyle.h"

class MGeneric;
class MRCLocationPaintRule;
class MRCObjectOwner;
class MapObjectPainter;
class MapTransform;
class ObjectInfoProvider;
class ObjectPainter;
class VLKPMap;

// The canvas painter is CanvasObject::painter, the object painter (mouse events) MapLayer::objectHandler and the
// text provider MapLayer::infoProvider. The position pair (x, y) is the minimum corner of the object's box in
// map units, (maxX, maxY) its maximum corner; map units are held in the open map's raster.
//
// mgLock (re-entrant) is held while a declaration is read, the object is placed, its icon prepared, it is
// painted or hit-tested, and while its paint rules change.
//
// Declaration records own their descriptors; the parts taken out of a record (rule records) share them, so
// they go before the record does.
class MRCLocation : public MapLayer {
public:
    MRCLocation(MRCObjectOwner* owner, MapObjectPainter* painter, ObjectPainter* objectPainter,
                ObjectInfoProvider* textProvider, const String& id);
    // No painter faces: a class that paints itself sets them.
    MRCLocation(MRCObjectOwner* owner, const String& id);
    MRCLocation(MRCObjectOwner* owner, MapObjectPainter* painter, ObjectPainter* objectPainter,
                ObjectInfoProvider* textProvider, const String& id, double longitude, double latitude);
    // Deletes the rules, the cached icons, the replacement URLs, the properties and then the record.
    ~MRCLocation() override;

    bool instanceof(int classId) const override;

    // Rebuilds paintRules from the record's "PaintRule:" + n records (n = 0, 1, ... in turn), taking them out of
    // the record.
    virtual void parsePaintRules(MGeneric* record);
    // A declaration (the record is taken over) or an update (the caller keeps the record).
    virtual void readDeclaration(MGeneric* record, bool isUpdate);
    // Converts the coordinate into map units through the open map.
    virtual void computeMapCoordinates(VLKPMap* map);
    // The declared "Description", empty without one.
    virtual String getDescription();
    // Chooses the paint rule for the view's resolution and makes the current icon ready.
    virtual void prepareIcon(MapTransform* view);
    // Reads the "Customize" records of the declaration: handler and properties.
    virtual void getHandlerandPropertiesFromMGeneric();
    // Index 3 gives symbolId; any other index answers false and leaves out alone.
    virtual bool getIntProperty(int& out, int index);
    // Index 0 the description, 1 the logo URL of the declaration; other indexes are logged and give "".
    virtual String getSTRING(int index);
    // Whether the map point (x, y) lies on the object; a point object is never hit this way.
    virtual bool containsPoint(MapTransform* view, int x, int y);

    // The active rule's icon, else the object's own.
    IconStyle* getIconStyle();
    // True when the active rule is an animation rule.
    bool hasAnimatedRule();
    // The active rule's symbol when it has one, else symbolId.
    int getSymbolId();
    // The rule for a resolution and the upper end of its range: the last rule whose "MinMPP" is at most mpp;
    // its range ends at the next rule's "MinMPP" (empty slots passed over), the last rule's at maxMPP.
    MRCLocationPaintRule* chooseRule(double mpp, double& upperMPP);

    // Map units of a world coordinate through the map, held in its raster (0 to its width or height).
    static int mapX(VLKPMap* map, double longitude);
    static int mapY(VLKPMap* map, double latitude);
    // A map-unit value computed in 64 bits or doubles, held in the map's raster.
    static int holdX(VLKPMap* map, double v);
    static int holdY(VLKPMap* map, double v);

    MRCObjectOwner* owner;
    String objectId;
    double longitude = 0.0;
    double latitude = 0.0;
    int symbolId = -1;
    int mouseOverSymbolId = -1;
    double maxMPP = 1000000.0;
    double minMPP = 0.0;
    int transparency = 255;
    String canvasAnchor;
    int maxX = 0;
    int maxY = 0;
    int xOffset = 0;
    int yOffset = 0;
    bool placed = false;
    bool visible = false;
    bool acceptsMouseOver = false;
    bool mouseOver = false;
    MRCLocationPaintRule* activeRule = nullptr;
    IconStyle icon;
    int logoUrlIndex = -1;
    int descriptionIndex = -1;
    int mouseOverLogoUrlIndex = -1;
    String* logoUrl = nullptr;
    String* mouseOverLogoUrl = nullptr;
    Hashtable properties{50, 1.5};
    MGeneric* parentMGeneric = nullptr;
    Mutex mgLock;
    Vector iconCache{1};
    Vector mouseOverIconCache{1};
    // Slots may be empty (null) after a rule command.
    Vector paintRules{4};

protected:
    // Keeps record as the declaration (deleting the previous one, the parts taken out of it first); a new record
    // forgets the field positions found in the previous one.
    void keepRecord(MGeneric* record);
    // Frees what was taken out of the declaration record, before the record goes.
    virtual void releaseRecordParts();
    // Places the object's outline: the point arrays, and the box as the points' minimum and maximum corners.
    void placePoints(const int* xs, const int* ys, int count);
    // Places the object at its coordinate: a box of one point, in map units through map (not null).
    void placeAtCoordinate(VLKPMap* map);
    // Logs "cannot calculate Map Coordinates " when placed already or without a ready map.
    void checkPlacement(VLKPMap* map);
    static void clearIcons(Vector& cache);
};
