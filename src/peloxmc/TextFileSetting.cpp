// One text kept in a file of its own in the user folder.
#include "peloxmc/TextFileSetting.h"

#include "mbase/Exception.h"
#include "mbase/Log.h"
#include "mbase/OutputStream.h"
#include "mbase/System.h"
#include "mwt/MWTComponent.h"
#include "mwt/TextField.h"
#include "mbase/WholeFile.h"

namespace {
// Moves one short text between a file and a dialog's text field. toField and fromField are the
// dialog ends; read and write hold the file format, and clientId builds on read. Nothing is
// cached, so a read goes back to the file.
constexpr int LOG_ERROR = 4;
// Counts the closing 0 unit too: 58 units of text and the 0 make 59.
constexpr int MAX_UNITS_READ = 59;
}

TextFileSetting::TextFileSetting(const String& name) : fileName(name) {}

String TextFileSetting::path()
{
    String folder;
    System::getUserDirectory(folder);
    return folder + fileName;
}

String TextFileSetting::clientId()
{
    const String text = read();
    if (text.length() == 0)
        return text;
    return String(u"_mobile4") + text;
}

String TextFileSetting::read()
{
    // Larger than the 118 bytes write can produce, so an overlong file shows by its count (120
    // bytes give 60 units) and is refused, not cut.
    unsigned char bytes[MAX_BYTES];
    Exception* err = nullptr;
    const int count = WholeFile::readAtMost(path(), bytes, MAX_BYTES, err);
    const bool failed = err != nullptr;
    delete err;
    // An odd last byte is dropped: 7 bytes give 3 units.
    const int units = count / 2;
    String text;
    if (failed || units < 1 || units > MAX_UNITS_READ)
        return text;
    for (int i = 0; i < units; ++i) {
        // Low byte first: 0x41, 0x00 gives 0x0041.
        const MCHAR unit = static_cast<MCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit == 0)
            break;
        text.append(unit);
    }
    return text.trim();
}

bool TextFileSetting::write(const String& given)
{
    String text(given);
    text.trim();
    // A cut between the halves of a pair would leave half a character.
    const int length = text.cutLength(MAX_LENGTH);
    Exception* err = nullptr;
    WholeFile::write(
        path(),
        [&text, length](OutputStream* out, Exception*& error) {
            // The zero fill supplies the closing unit: 3 units go out as 8 bytes, the last two 0.
            // An empty text still writes 2 bytes, which read accepts as empty.
            unsigned char bytes[2 * (MAX_LENGTH + 1)] = {};
            for (int i = 0; i < length; ++i) {
                bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
                bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
            }
            out->write(bytes, 0, 2 * (length + 1), error);
        },
        err);
    if (!err)
        return true;
    Log::getLog()->log(String(u"TextFileSetting: error writing file ") + fileName + u": " + err->getMessage(),
                       LOG_ERROR);
    delete err;
    return false;
}

void TextFileSetting::toField(MWTComponent* dialog, const String& fieldName)
{
    // Null for a missing dialog, a missing child and a child of another class alike.
    TextField* field = dialog ? dynamic_cast<TextField*>(dialog->findOptionalChild(fieldName)) : nullptr;
    if (!field)
        return;
    field->listener = dialog;
    field->setText(read());
    field->setVisible(true);
}

void TextFileSetting::fromField(MWTComponent* dialog, const String& fieldName)
{
    TextField* field = dialog ? dynamic_cast<TextField*>(dialog->findOptionalChild(fieldName)) : nullptr;
    if (!field)
        return;
    write(field->getText());
}
