// The places of a proximity search answer.
#include "peloxmc/ProximityResultList.h"

#include "pelox/PeerRecord.h"
#include "pelox/ServiceRequestHandler.h"
#include "pelox/UnitSystem.h"
#include "peloxmc/AddressText.h"
#include "peloxmc/MMCLocation.h"
#include "protocol/MGeneric.h"
#include "protocol/MGenericDescriptor.h"

namespace {

using D = MGenericDescriptor;

constexpr int LONGITUDE = 3, LATITUDE = 4, DISTANCE = 5, SIDE = 6, NAME = 8, STREET = 11, ZIP = 12, CITY = 13;
constexpr int SYMBOL = 22;
constexpr int LOCATIONS = 10;
// Symbol numbers name a strip and a cell; anything else names none.
constexpr int MAX_SYMBOL = 9999;

} // namespace

ProximityResultList::ProximityResultList(MGeneric* answer, const MGeneric* response) : answer(answer) {
    const MCHAR* names[] = {u"Addresses"};
    const int at = ServiceRequestHandler::findField(response, D::MGENERIC_ARR, names, 1);
    // Only the first element of "Addresses" is used. Without that array items stays null, and the
    // list reads as empty.
    if (at >= 0)
        items = PeerRecord::recordElement(response, at, 0);
}

// The records behind items belong to the answer, so pointers from item() must not outlive the
// list.
ProximityResultList::~ProximityResultList() { delete answer; }

int ProximityResultList::count() const { return PeerRecord::arrayLength(items, LOCATIONS, D::MGENERIC_ARR); }

MGeneric* ProximityResultList::item(int i) const { return PeerRecord::recordElement(items, LOCATIONS, i); }

double ProximityResultList::longitude(int i) const { return PeerRecord::doubleAt(item(i), LONGITUDE, 0.0); }

double ProximityResultList::latitude(int i) const { return PeerRecord::doubleAt(item(i), LATITUDE, 0.0); }

// The 0 for a missing field cannot be told from a 0 that was sent.
int ProximityResultList::intField(int i, int field) const { return PeerRecord::intAt(item(i), field, 0); }

String ProximityResultList::textField(int i, int field) const {
    String text;
    PeerRecord::stringAt(item(i), field, text);
    return text;
}

String ProximityResultList::text1(int i) const { return textField(i, NAME); }
String ProximityResultList::text2(int i) const { return textField(i, 9); }
String ProximityResultList::text3(int i) const { return textField(i, 10); }
String ProximityResultList::text4(int i) const { return textField(i, STREET); }

int ProximityResultList::side(int i) const {
    const String text = textField(i, SIDE);
    // An empty or unknown text falls through to 0, which describe takes as no side marker.
    if (text.equalsIgnoreCase(u"left"))
        return -1;
    return text.equalsIgnoreCase(u"right") ? 1 : 0;
}

int ProximityResultList::distance(int i) const { return intField(i, DISTANCE); }

int ProximityResultList::symbol(int i) const { return intField(i, SYMBOL); }

MMCLocation* ProximityResultList::describe(int i, String& text, String* distanceText, bool metric) {
    // Counted before the item is looked up, so a call with an index out of range raises the
    // counter as well.
    incrementCounter();
    if (!item(i))
        return nullptr;
    MMCLocation* location = new MMCLocation();
    const int symbolId = symbol(i);
    // The range is checked before the value is narrowed to 16 bits. An id of 70000 would otherwise
    // wrap to 4464 and name a wrong symbol; here it becomes -1.
    location->symbol = static_cast<int16_t>(symbolId >= 0 && symbolId <= MAX_SYMBOL ? symbolId : -1);
    const int metres = distance(i);
    // A missing distance reads as 0, and distanceText then keeps what the caller had in it, so the
    // caller should pass it in empty.
    if (distanceText && metres >= 1) {
        *distanceText = UnitSystem(metric ? 0 : 1).formatDistance(static_cast<float>(metres));
        const int where = side(i);
        // The marker goes on a line of its own: at 250 metres on the left the formatted distance
        // is followed by a line "<<<", on the right by ">>>". Without a side the distance stands
        // alone.
        if (where != 0)
            distanceText->append(where < 0 ? u"\n<<<" : u"\n>>>");
    }
    const String placeName = textField(i, NAME), street = textField(i, STREET), zip = textField(i, ZIP),
                 city = textField(i, CITY);
    // The text is appended to, not replaced, with a line break handed over to go with the name.
    // The last argument is left empty.
    appendAddressText(text, placeName, u"\n", street, zip, city, String());
    return location;
}
