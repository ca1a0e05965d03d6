// The address text of a found place.
#include "peloxmc/AddressText.h"

// Branches first on the name and then on the street, because each of the four layouts has its own
// separators. Zip and district bring their separators along only when they are filled, while city
// is appended untested, since an empty one adds nothing. Text already in the string is kept in
// front.
void appendAddressText(String& text, const String& placeName, const MCHAR* afterName, const String& street,
                       const String& zip, const String& city, const String& district)
{
    const bool hasZip = zip.length() > 0;
    const bool hasDistrict = district.length() > 0;
    if (placeName.length() > 0) {
        text.append(placeName).append(afterName);
        if (street.length() == 0) {
            if (hasZip)
                text.append(zip).append(u" ");
            text.append(city);
            if (hasDistrict)
                text.append(u" / ").append(district);
            return;
        }
        text.append(street);
        if (hasZip || city.length() > 0)
            text.append(u", ");
        // The comma above already ends in a blank, so "Weg", "12345" and "Bonn" give "Weg,  12345
        // Bonn" with two blanks before the zip.
        if (hasZip)
            text.append(u" ").append(zip).append(u" ");
        text.append(city);
        return;
    }
    if (street.length() == 0) {
        if (hasZip)
            text.append(zip).append(u" ");
        text.append(city).append(u"\n");
        if (hasDistrict)
            text.append(district).append(u" ");
        return;
    }
    text.append(street).append(u"\n");
    if (hasZip)
        text.append(zip).append(u" ");
    text.append(city);
    if (hasDistrict)
        text.append(u" / ").append(district);
}
