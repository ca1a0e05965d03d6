// A declared map object drawn as a line through world coordinates: its line paint rules (stroke and icon rules)
// and their lookups by resolution, its points in map units and the hit test along its corridor.
#pragma once

#include "mapengine/PointBuffer.h"
#include "mawt/Color.h"
#include "maplet/ObjectInfoProvider.h"
#include "peloxmrc/MRCLocation.h"

// Every record is read as a full declaration: an update is copied first, so the object never keeps a record
// that its sender deletes. Line rule records (kept as records) are read by position: 0 "DrawPhase" string,
// 1 "MaxMPP" int, 2 "Details" array of records in descending "MinMPP"; a detail's field 0 is its "MinMPP".
// Lookups run under mgLock; the colours and the text they answer stay valid until the next lookup of the kind.
class MRCPolyline : public MRCLocation, public ObjectInfoProvider {
public:
    // The phases of draw passes a rule names.
    static constexpr int PHASE_AREAS = 10;
    static constexpr int PHASE_ROADS = 20;
    static constexpr int PHASE_OTHER = 30;
    static constexpr int PHASE_EMPTY = -1;

    MRCPolyline(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id);
    ~MRCPolyline() override;

    bool instanceof(int classId) const override;
    // The map-unit points.
    int decodeGeometry(PointBuffer& buffer) const override;
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    void computeMapCoordinates(VLKPMap* map) override;
    void prepareIcon(MapTransform* view) override;
    // Within half the width of (zoom level + 1) pixels of a segment, beside it (not beyond its ends).
    bool containsPoint(MapTransform* view, int x, int y) override;
    // Mode 0 the class name, mode 1 the description.
    void getObjectInfo(int mode, VLKObject* object, String& text) override;

    int getStrokeWidth(int rule, double mpp);
    int getStrokeOffset(int rule, double mpp);
    // ruleStrokeColor, or null when nothing applies or the colour is none.
    Color* getStrokeColor(int rule, double mpp);
    int getIconWidth(int rule, double mpp);
    int getIconOffset(int rule, double mpp);
    int getIconInt(int rule, int field, double mpp, int fallback);
    // ruleText: the detail's string at field, empty when nothing applies.
    const String& getIconText(int rule, int field, double mpp);
    // ruleFillColor, or fillColor when nothing applies.
    Color* getFillColor(int rule, double mpp);
    int getStrokePhase(int rule);
    int getIconPhase(int rule);
    int getFillPhase(int rule);
    int getIconRuleCount();

    Vector fillRules{2};
    Vector strokeRules{2};
    Vector iconRules{2};
    Color* strokeColor = nullptr;
    Color* arrowColor = nullptr;
    Color* fillColor = nullptr;
    Color ruleStrokeColor;
    Color ruleFillColor;
    PointBuffer hitQuad;
    double* longitudes = nullptr;
    double* latitudes = nullptr;
    int coordinateCount = 0;
    MapObjectPainter* canvasPainter;
    int hitSegment = -1;
    String ruleText;

protected:
    void releaseRecordParts() override;
    // The class name that text mode 0 gives.
    virtual const MCHAR* className() const;
    // The first detail of rules[rule] that applies at mpp and has a field of type at index field.
    static MGeneric* detailFor(const Vector& rules, int rule, double mpp, int field, int type);
    static int phaseOf(const Vector& rules, int rule);
    static void deleteRecords(Vector& rules);
    // Appends every record of the array field i of record to rules, taking them out of the record.
    static void takeRules(MGeneric* record, int i, Vector& rules);
    void readCoordinates(const MGeneric* coordinates);
};
