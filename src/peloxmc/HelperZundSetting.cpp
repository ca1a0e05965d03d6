// The tracking account's settings file.
#include "peloxmc/HelperZundSetting.h"

#include "mbase/Exception.h"
#include "mbase/FileInputStream.h"
#include "mbase/Log.h"
#include "mbase/SettingsFile.h"
#include "mbase/OutputStream.h"
#include "mbase/WholeFile.h"
#include "mwt/MWTComponent.h"
#include "peloxmc/FieldText.h"

namespace {

// Keeps the account settings in a table between a file and a dialog. load and fromField put values
// into the table, toField and value read them, and save writes the table out, so edits in a dialog
// reach the disk only after fromField and then save. File errors end here: they are logged,
// deleted and reported as false.
constexpr int LOG_ERROR = 4;

} // namespace

HelperZundSetting::HelperZundSetting(const String& userFolder) : folder(userFolder) {}

bool HelperZundSetting::load(const String& fileName)
{
    Exception* err = nullptr;
    // Folder and name are joined as they are, hence the separator the folder must end in.
    FileInputStream in(folder + fileName, err);
    bool oversized = false;
    // A failed open skips the read, so err still holds the reason for the log.
    if (!err)
        SettingsFile::load(table, &in, err, &oversized);
    // Closing gets its own error, so that it can't replace the one from reading or turn a good
    // load into a failure.
    Exception* closing = nullptr;
    in.close(closing);
    delete closing;
    if (!err)
        return true;
    // Kept aside: the next save writes the settings anew.
    const bool aside = oversized && SettingsFile::setAside(folder + fileName);
    // For example, an oversized zund.txt is logged as kept aside as zund.txt.bad, but only if
    // setAside succeeded.
    const String where = aside ? String(u", kept aside as ") + fileName + u".bad" : String();
    Log::getLog()->log(String(u"HelperZundSetting::load(): error loading file ") + fileName + u": " +
                           err->getMessage() + where,
                       LOG_ERROR);
    delete err;
    return false;
}

bool HelperZundSetting::save(const String& fileName)
{
    Exception* err = nullptr;
    // An error while storing the table comes back through the callback's error parameter.
    WholeFile::write(
        folder + fileName, [this](OutputStream* out, Exception*& error) { table.store(out, nullptr, error); }, err);
    if (!err)
        return true;
    Log::getLog()->log(String(u"HelperZundSetting::save(): error writing file ") + fileName + u": " +
                           err->getMessage(),
                       LOG_ERROR);
    delete err;
    return false;
}

String HelperZundSetting::value(const String& key)
{
    const String* found = table.getProperty(key);
    return found ? *found : String();
}

void HelperZundSetting::toField(MWTComponent* dialog, const String& fieldName, const String& key)
{
    MWTComponent* field = dialog ? dialog->findCreatedChild(fieldName, true) : nullptr;
    if (field)
        FieldText::set(field, value(key));
}

void HelperZundSetting::fromField(MWTComponent* dialog, const String& fieldName, const String& key)
{
    MWTComponent* field = dialog ? dialog->findCreatedChild(fieldName, true) : nullptr;
    if (!field)
        return;
    String text = FieldText::of(field);
    text.trim();
    // An emptied field is stored as an empty text, which value() returns just as it does for an
    // absent key.
    table.setProperty(key, text);
}
