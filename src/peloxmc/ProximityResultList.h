// The places of a proximity search answer: positions, distances, sides, texts, and the display text of each with a
// location item for it.
#pragma once

#include "peloxmc/ResultList.h"

class MGeneric;

// The items are the records of field 10 of the first element of the response's array "Addresses" (any case), read
// by position: 0 int, 1 string, 2 int, 3 longitude and 4 latitude (doubles), 5 distance in metres (int), 6 side
// ("left" or "right"), 8 name, 9 and 10 texts, 11 street, 12 zip, 13 city, 14 to 19 texts, 22 symbol id (int). A
// field that is missing or of another type, and an index out of range, read as 0, 0.0 or an empty text.
class ProximityResultList : public ResultList {
public:
    // answer (owned, may be null) holds response, which the list reads.
    ProximityResultList(MGeneric* answer, const MGeneric* response);
    ~ProximityResultList() override;

    int count() const override;
    double longitude(int i) const override;
    double latitude(int i) const override;
    // The texts of fields 8 (name), 9, 10 and 11 (street).
    String text1(int i) const override;
    String text2(int i) const override;
    String text3(int i) const override;
    String text4(int i) const override;
    // Raises the counter; null for an item that is not there. Otherwise appends the display text to text, puts
    // the distance with its side marker into distanceText (when given and the distance is at least 1 m) and
    // returns a new location item with the item's symbol (the caller's).
    MMCLocation* describe(int i, String& text, String* distanceText, bool metric) override;

    // The int / string field at position field of item i.
    int intField(int i, int field) const;
    String textField(int i, int field) const;
    // -1 for "left", 1 for "right" (any case), 0 otherwise.
    int side(int i) const;
    // Metres (field 5).
    int distance(int i) const;
    // The symbol id (field 22).
    int symbol(int i) const;

private:
    MGeneric* item(int i) const;

    MGeneric* answer;
    const MGeneric* items = nullptr;
};
