// A declared ellipse of a width and height in metres around a centre, drawn as a polygon of 201 points.
#pragma once

#include "peloxmrc/MRCPolygon.h"

// The box and the outline are computed from the map's distances around the centre, in doubles, and held in the
// map's raster. The position pair and the maximum corner are both the centre, so groups run through it.
class MRCOval : public MRCPolygon {
public:
    static constexpr int OUTLINE_POINTS = 201;

    MRCOval(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id);
    ~MRCOval() override = default;

    bool instanceof(int classId) const override;
    // The polygon's reading, then "Center", "Width", "Height", "FillColor", "BorderColor", then the handler and
    // properties again.
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    void computeMapCoordinates(VLKPMap* map) override;

    int width = 0;
    int height = 0;
    int bottom = 0;
    int top = 0;
    int left = 0;
    int right = 0;
};
