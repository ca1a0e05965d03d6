// The tracking account's settings file in the user folder: a key=value table that a load fills and a save writes
// whole, readable by the user only, and the dialog fields its values go to and come from.
#pragma once

#include "mbase/Properties.h"
#include "mbase/String.h"

class MWTComponent;

class HelperZundSetting {
public:
    // The file the tracking account is kept in, and its keys.
    static constexpr const MCHAR* FILE_NAME = u"zund.txt";
    static constexpr const MCHAR* KEY_IMEI = u"imei";
    static constexpr const MCHAR* KEY_PASSWORD = u"passwd";
    static constexpr const MCHAR* KEY_PERIOD = u"periode";

    // folder: the user folder, ending in a separator. The table starts empty.
    explicit HelperZundSetting(const String& folder);

    // Adds the entries of the file fileName in the folder; false (logged with the error, never with a value) when
    // it cannot be read.
    bool load(const String& fileName);
    // Replaces the file fileName with the table, through a temporary file made for the user only, so that the
    // account's password is never readable by others; false (logged) when it cannot be written.
    bool save(const String& fileName);
    // Sets the field fieldName of dialog to the value of key (empty when absent); nothing without the field.
    void toField(MWTComponent* dialog, const String& fieldName, const String& key);
    // Stores the field's trimmed text under key; nothing without the field.
    void fromField(MWTComponent* dialog, const String& fieldName, const String& key);
    // The value of key, empty when absent.
    String value(const String& key);
    void put(const String& key, const String& value) { table.setProperty(key, value); }

private:
    String folder;
    Properties table;
};
