// The places of a free-text geocoding answer: positions, properties, attributes and the address text of each.
#pragma once

#include "peloxmc/ResultList.h"

class MGeneric;

constexpr int OID_GEOCODERESULTLIST = 1213;

// Reads the response record: field 0 the items, each with a coordinate record (0), properties (2, key and value
// records) and attributes (3, name and value records). Every read is checked: a field that is missing or of
// another type is an absent value.
class GeocodeResultList : public ResultList {
public:
    // answer (owned, may be null) holds response, which the list reads.
    GeocodeResultList(MGeneric* answer, const MGeneric* response);
    ~GeocodeResultList() override;

    int count() const override;
    double longitude(int i) const override;
    double latitude(int i) const override;
    String text1(int i) const override;
    String text2(int i) const override;
    String text3(int i) const override;
    String text4(int i) const override;
    // Appends the address text of item i; returns null.
    MMCLocation* describe(int i, String& text, String* distanceText, bool metric) override;
    bool instanceof(int classId) const override;

    String propertyKey(int i, int j) const;
    String propertyValue(int i, int j) const;
    int propertyCount(int i) const;
    // The attribute "Type" as a decimal int (-1 when none); "PoiThemeID", "SYMBOL_ID" and "LAYER_ID" into the
    // out-parameters when present.
    int attributes(int i, int& themeId, int& symbolId, int& layerId) const;
    // Record i of the items, null when out of range.
    MGeneric* item(int i) const;

private:
    String pairText(int i, int field, int j, int at) const;

    MGeneric* answer;
    const MGeneric* response;
};
