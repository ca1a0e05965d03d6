// One address of the user's account.
#include "peloxmc/AccountAddress.h"

#include <cmath>

#include "platform/text/NumberText.h"

namespace {

// A coordinate without a number, or beyond the double range, puts no bookmark at infinity.
double coordinate(const String& text)
{
    const double value = plat::parseDouble(text.c_str(), static_cast<size_t>(text.length()));
    // A NaN fails this test just as an infinity does, so x and y stay finite whatever the column's
    // text holds.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

void AccountAddress::setField(const String& column, const String& value)
{
    if (column.equals(u"X")) {
        x = coordinate(value);
        return;
    }
    if (column.equals(u"Y")) {
        y = coordinate(value);
        return;
    }
    struct Column {
        const char16_t* name;
        String AccountAddress::*field;
    };
    // One table serves all records: its entries are pointers to members, so this->*c.field picks
    // the field of the record at hand. Only String members fit its type, which is why the two
    // coordinates are handled before it.
    static const Column columns[] = {
        {u"DESCRIPTION", &AccountAddress::description}, {u"ZIP", &AccountAddress::zip},
        {u"CITY", &AccountAddress::city},               {u"COUNTRY", &AccountAddress::country},
        {u"STREET", &AccountAddress::street},           {u"STREET_NR", &AccountAddress::streetNumber},
        {u"NAME", &AccountAddress::name},               {u"NAME1", &AccountAddress::name1},
        {u"NAME2", &AccountAddress::name2},             {u"PHONE", &AccountAddress::phone},
        {u"EMAIL", &AccountAddress::email},             {u"MOBILE", &AccountAddress::mobile},
    };
    for (const Column& c : columns) {
        if (column.equals(c.name)) {
            // A column that occurs twice overwrites: the later value stays, even when it is empty.
            this->*c.field = value;
            return;
        }
    }
}

String AccountAddress::bookmarkName() const
{
    // Zip "12345", city "Bonn" and street "Weg" give "12345 Bonn, Weg"; without zip and city the
    // place is just "Weg", with no comma before it.
    String place;
    if (zip.length() > 0)
        place.append(zip).append(u" ");
    if (city.length() > 0)
        place.append(city);
    if (street.length() > 0) {
        if (place.length() > 0)
            place.append(u", ");
        place.append(street);
    }
    String out(name);
    if (place.length() > 0)
        out.append(MCHAR(u'\n')).append(place);
    return out;
}
