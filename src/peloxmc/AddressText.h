// The address text of a found place, laid out alike for every kind of search answer.
#pragma once

#include "mbase/String.h"

// Appends the address of a place to text. A place with a name: the name and afterName, then "street, zip city"
// (no district) or, without a street, "zip city / district". Without a name: "street\nzip city / district", or
// without a street "zip city\ndistrict ". An empty zip or district is left out with its separator; the comma
// after the street needs a zip or a city, and a zip after it stands between two spaces.
void appendAddressText(String& text, const String& placeName, const MCHAR* afterName, const String& street,
                       const String& zip, const String& city, const String& district);
