// A declared map object drawn as a filled area: the polyline's declaration plus fill colour and fill rules,
// hit by the crossing-number test.
#pragma once

#include "peloxmrc/MRCPolyline.h"

class MRCPolygon : public MRCPolyline {
public:
    MRCPolygon(MRCObjectOwner* owner, MapObjectPainter* painter, const String& id);
    ~MRCPolygon() override = default;

    bool instanceof(int classId) const override;
    // The polyline's reading, then "FillColor" and "FillPaintRules"; black without a stroke colour.
    void readDeclaration(MGeneric* record, bool isUpdate) override;
    // Inside the outline by the crossing-number test (visibility not asked).
    bool containsPoint(MapTransform* view, int x, int y) override;

protected:
    const MCHAR* className() const override;
};
