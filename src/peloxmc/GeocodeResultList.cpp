// The places of a free-text geocoding answer.
#include "peloxmc/GeocodeResultList.h"

#include "mbase/Integer.h"
#include "pelox/PeerRecord.h"
#include "peloxmc/AddressText.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

// Gives typed access to the places in a geocoding response without copying them: each getter walks
// from the response to item i, then to one of these fields, and reads the value there. The list
// owns the whole answer and keeps a second pointer to the response within it, so records handed
// out by item() live only as long as the list. The PeerRecord helpers do the checking, which lets
// the getters chain lookups without testing each step.
constexpr int COORDINATE = 0;
constexpr int PROPERTIES = 2;
constexpr int ATTRIBUTES = 3;

} // namespace

GeocodeResultList::GeocodeResultList(MGeneric* answer, const MGeneric* response)
    : answer(answer), response(response) {}

// Only the answer is deleted; the response is part of it.
GeocodeResultList::~GeocodeResultList() { delete answer; }

bool GeocodeResultList::instanceof(int classId) const {
    return classId == OID_GEOCODERESULTLIST || ResultList::instanceof(classId);
}

int GeocodeResultList::count() const { return PeerRecord::arrayLength(response, 0, D::MGENERIC_ARR); }

MGeneric* GeocodeResultList::item(int i) const { return PeerRecord::recordElement(response, 0, i); }

double GeocodeResultList::longitude(int i) const {
    // Element 0 of the coordinate record is the longitude and element 1 the latitude. A missing
    // one reads as 0.0, which a caller can't tell from a real zero.
    return PeerRecord::doubleAt(PeerRecord::recordAt(item(i), COORDINATE), 0, 0.0);
}

double GeocodeResultList::latitude(int i) const {
    return PeerRecord::doubleAt(PeerRecord::recordAt(item(i), COORDINATE), 1, 0.0);
}

String GeocodeResultList::text1(int) const { return name; }
String GeocodeResultList::text2(int) const { return name; }
String GeocodeResultList::text3(int) const { return name; }
String GeocodeResultList::text4(int) const { return name; }

// Shared by properties and attributes, as both are arrays of two-string records: at 0 is the key,
// at 1 the value.
String GeocodeResultList::pairText(int i, int field, int j, int at) const {
    String text;
    PeerRecord::stringAt(PeerRecord::recordElement(item(i), field, j), at, text);
    return text;
}

String GeocodeResultList::propertyKey(int i, int j) const { return pairText(i, PROPERTIES, j, 0); }

String GeocodeResultList::propertyValue(int i, int j) const { return pairText(i, PROPERTIES, j, 1); }

int GeocodeResultList::propertyCount(int i) const {
    return PeerRecord::arrayLength(item(i), PROPERTIES, D::MGENERIC_ARR);
}

// The ids are written only when their key turns up, so the caller must set them to a default
// beforehand. If a key occurs twice, the last value stands.
int GeocodeResultList::attributes(int i, int& themeId, int& symbolId, int& layerId) const {
    int type = -1;
    const int n = PeerRecord::arrayLength(item(i), ATTRIBUTES, D::MGENERIC_ARR);
    for (int j = 0; j < n; ++j) {
        const String key = pairText(i, ATTRIBUTES, j, 0);
        const int value = Integer::parseInt(pairText(i, ATTRIBUTES, j, 1));
        if (key.equalsIgnoreCase(u"Type"))
            type = value;
        else if (key.equalsIgnoreCase(u"PoiThemeID"))
            themeId = value;
        else if (key.equalsIgnoreCase(u"SYMBOL_ID"))
            symbolId = value;
        else if (key.equalsIgnoreCase(u"LAYER_ID"))
            layerId = value;
    }
    return type;
}

MMCLocation* GeocodeResultList::describe(int i, String& text, String*, bool) {
    // An index out of range leaves text as it was.
    if (i < 0 || i >= count())
        return nullptr;
    // Parts the item does not name stay empty and are still passed on to appendAddressText.
    String street, district, placeName, city, zip;
    const int n = propertyCount(i);
    for (int j = 0; j < n; ++j) {
        const String key = propertyKey(i, j);
        // A later key of the same name wins.
        if (key.equalsIgnoreCase(u"street"))
            street = propertyValue(i, j);
        else if (key.equalsIgnoreCase(u"district"))
            district = propertyValue(i, j);
        else if (key.equalsIgnoreCase(u"name"))
            placeName = propertyValue(i, j);
        else if (key.equalsIgnoreCase(u"city"))
            city = propertyValue(i, j);
        else if (key.equalsIgnoreCase(u"zip"))
            zip = propertyValue(i, j);
    }
    appendAddressText(text, placeName, u", ", street, zip, city, district);
    return nullptr;
}
