// One address of the user's account, as a record of the account's answer gives it.
#pragma once

#include "mbase/String.h"

// A text the answer has no column for stays empty; a coordinate without a number, or one out of range, is 0.
// Coordinates are minutes of arc.
struct AccountAddress {
    String description;
    String zip;
    String city;
    String country;
    String street;
    String streetNumber;
    double x = 0.0;
    double y = 0.0;
    String name;
    String name1;
    String name2;
    String phone;
    String email;
    String mobile;

    // Stores value under the column name (compared exactly); "X" and "Y" are read as numbers with the C runtime's
    // rules for wide text, other names store the text; an unknown column is ignored.
    void setField(const String& column, const String& value);
    // The bookmark's name: the name, then (when any) a line feed and the place: "ZIP city, street".
    String bookmarkName() const;
};
