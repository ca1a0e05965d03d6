// The phone's contacts file: one contact a line as comma-separated fields, read with caps on its size and skipping
// damaged lines, and written back whole.
#include "platform/phone/ContactsFile.h"

#include "platform/text/Utf8.h"

namespace plat {

namespace {

// The fields of one line; false with the reason when the line is damaged.
bool splitFields(const std::string& line, std::vector<std::string>& fields, std::string& reason)
{
    const size_t n = line.size();
    size_t i = 0;
    // Each turn reads one field and leaves i on its comma or at the line's end. A comma at the
    // very end still opens a field: "a," gives "a" and an empty one. Working on bytes is sound
    // because no byte of a multi-byte UTF-8 character equals a comma, quote or blank.
    for (;;) {
        while (i < n && line[i] == ' ')
            i++;
        std::string field;
        if (i < n && line[i] == '"') {
            bool closed = false;
            for (i++; i < n; i++) {
                // Inside quotes commas and blanks are plain text, and only a quote needs a look
                // ahead: a doubled one stands for one quote, a single one ends the field. So "a
                // ""b""" reads as a "b".
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < n && line[i + 1] == '"') {
                    field += '"';
                    i++;
                } else {
                    closed = true;
                    i++;
                    break;
                }
            }
            while (i < n && line[i] == ' ')
                i++;
            // After the closing quote only blanks may come before the comma or the line's end, so
            // "a"b is refused, as is a quote that never closes.
            if (!closed || (i < n && line[i] != ',')) {
                reason = "a broken quote";
                return false;
            }
        } else {
            size_t end = line.find(',', i);
            if (end == std::string::npos)
                end = n;
            field = line.substr(i, end - i);
            while (!field.empty() && field.back() == ' ')
                field.pop_back();
            if (field.find('"') != std::string::npos) {
                reason = "a quote inside an unquoted field";
                return false;
            }
            i = end;
        }
        fields.push_back(field);
        // Tested after adding, so the seventh field fails the line, even an empty one after a
        // sixth comma. contactOf relies on this: it indexes its six slots by field number without
        // a check.
        if (fields.size() > ContactsFile::kFields) {
            reason = "more than six fields";
            return false;
        }
        if (i >= n)
            return true;
        i++;
    }
}

bool validUtf8(const std::string& bytes)
{
    // Decodes and encodes again; bytes that do not come back the same are taken as invalid.
    const std::u16string text = fromUtf8(bytes.data(), bytes.size());
    return toUtf8(text.data(), text.size()) == bytes;
}

// The contact of one line's fields; false with the reason when a field cannot be one.
bool contactOf(const std::vector<std::string>& fields, Contact& contact, std::string& reason)
{
    // The order of the file's columns. format lists the fields in the same order, and the two must
    // change together.
    std::u16string* slots[ContactsFile::kFields] = {&contact.firstName, &contact.lastName, &contact.mobile,
                                                    &contact.email[0], &contact.email[1], &contact.email[2]};
    // Slots beyond the given fields keep what the contact held, so the caller passes a fresh one.
    // After a failure it may be partly filled and is to be dropped.
    for (size_t k = 0; k < fields.size(); k++) {
        std::u16string text = fromUtf8(fields[k].data(), fields[k].size());
        // Counts UTF-16 units, so a character stored as a surrogate pair counts as two.
        if (text.size() > ContactsFile::kMaxFieldChars) {
            reason = "a field longer than 254 characters";
            return false;
        }
        for (char16_t c : text)
            if (!ContactsFile::allowed(c)) {
                reason = "a control character";
                return false;
            }
        *slots[k] = text;
    }
    return true;
}

// Whether a field must be quoted to read back the same: at the start of a line a "#" would make a comment, and at
// the start of the file a byte-order mark would be skipped. Quoting never makes a line longer than the one it was
// read from, so a file that was read can always be written back.
bool needsQuotes(const std::u16string& field, bool lineStart, bool fileStart)
{
    // Must come first: front and back are undefined on an empty string.
    if (field.empty())
        return false;
    if (field.front() == u' ' || field.back() == u' ' || (fileStart && field[0] == u'\uFEFF') ||
        (lineStart && field[0] == u'#'))
        return true;
    return field.find_first_of(u",\"") != std::u16string::npos;
}

}  // namespace

bool Contact::operator==(const Contact& other) const
{
    return firstName == other.firstName && lastName == other.lastName && mobile == other.mobile &&
           email[0] == other.email[0] && email[1] == other.email[1] && email[2] == other.email[2];
}

bool ContactsFile::allowed(char16_t c)
{
    // A tab is refused too, while the no-break space (0xA0) is allowed.
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F);
}

std::vector<Contact> ContactsFile::parse(const std::string& bytes, std::vector<Skipped>* skipped)
{
    std::vector<Contact> contacts;
    auto skip = [&](size_t line, const std::string& reason) {
        if (skipped)
            skipped->push_back({line, reason});
    };
    const size_t size = bytes.size() < kMaxBytes ? bytes.size() : kMaxBytes;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // The number goes up on every continue as well, so comments, blank lines and damaged lines are
    // counted and a reported number matches the file.
    for (size_t number = 1; at < size; number++) {
        size_t end = bytes.find('\n', at);
        // In a file over the cap, a line whose end lies beyond it is reported and not read in
        // part. In a file within the cap, a missing newline only means the last line ends with the
        // file.
        if (end == std::string::npos || end >= size) {
            if (size < bytes.size()) {
                skip(number, "past the file's size cap of 1 MiB");
                break;
            }
            end = bytes.size();
        }
        std::string line = bytes.substr(at, end - at);
        // Moved on before the checks, so each continue below goes on with the next line; after a
        // last line without a newline it lies past size and ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#')
            continue;
        // Only the first contact line past the cap is reported, then reading stops.
        if (contacts.size() >= kMaxContacts) {
            skip(number, "past the cap of 5000 contacts");
            break;
        }
        std::vector<std::string> fields;
        std::string reason;
        Contact contact;
        if (line.size() > kMaxLineBytes)
            reason = "a line longer than 4096 bytes";
        else if (!validUtf8(line))
            reason = "not UTF-8";
        // The order matters: splitFields runs only on a line of accepted length and encoding,
        // contactOf only on fields that split cleanly.
        if (!reason.empty() || !splitFields(line, fields, reason) || !contactOf(fields, contact, reason)) {
            skip(number, reason);
            continue;
        }
        // A line such as ",," splits well but holds nothing; format refuses such a contact too.
        if (contact == Contact()) {
            skip(number, "no field");
            continue;
        }
        contacts.push_back(contact);
    }
    return contacts;
}

bool ContactsFile::format(const std::vector<Contact>& contacts, std::string& out)
{
    if (contacts.size() > kMaxContacts)
        return false;
    std::string text;
    for (const Contact& contact : contacts) {
        // Also guards the loop that drops empty fields at the end: with at least one field filled,
        // used cannot fall below 1.
        if (contact == Contact())
            return false;
        const std::u16string* fields[kFields] = {&contact.firstName, &contact.lastName, &contact.mobile,
                                                 &contact.email[0], &contact.email[1], &contact.email[2]};
        // Empty fields are dropped only at the end: a first name Ann and a mobile number 555 give
        // "Ann,,555".
        size_t used = kFields;
        while (fields[used - 1]->empty())
            used--;
        std::string line;
        for (size_t k = 0; k < used; k++) {
            const std::u16string& field = *fields[k];
            if (field.size() > kMaxFieldChars)
                return false;
            for (char16_t c : field)
                if (!allowed(c))
                    return false;
            if (k > 0)
                line += ',';
            const std::string bytes = toUtf8(field.data(), field.size());
            // An unpaired surrogate has no UTF-8 form.
            if (fromUtf8(bytes.data(), bytes.size()) != field)
                return false;
            if (!needsQuotes(field, k == 0, k == 0 && text.empty())) {
                line += bytes;
                continue;
            }
            // Quotes inside are doubled: Smith, "Al" is written as "Smith, ""Al""".
            line += '"';
            for (char c : bytes) {
                if (c == '"')
                    line += '"';
                line += c;
            }
            line += '"';
        }
        // Measured on the finished line, since doubled quotes and multi-byte characters add bytes;
        // parse would skip a longer one.
        if (line.size() > kMaxLineBytes)
            return false;
        text += line + "\n";
    }
    if (text.size() > kMaxBytes)
        return false;
    // Assigned only after the last check, so a failure leaves the caller's string alone.
    out = text;
    return true;
}

}  // namespace plat
