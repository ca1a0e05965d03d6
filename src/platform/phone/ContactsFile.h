// The phone's contacts file: one contact a line as comma-separated fields (first name, last name, mobile number and
// up to three e-mail addresses), read with caps on its size and skipping damaged lines, and written back whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// One contact of the phone. An empty field is a property the contact does not have.
struct Contact {
    std::u16string firstName;
    std::u16string lastName;
    std::u16string mobile;
    std::u16string email[3];

    bool operator==(const Contact& other) const;
};

// The file is UTF-8 (a leading byte-order mark is skipped), one contact a line (LF or CRLF):
//   first name,last name,mobile number,e-mail 1,e-mail 2,e-mail 3
// Fields left out at the end are empty. A field holding a comma or a quote, or with blanks at its ends, is quoted
// ("..."; a quote inside is doubled). Blank lines and lines starting with "#" are skipped. A damaged line (not
// UTF-8, too long, more than six fields, a broken quote, a control character or an over-long field) is skipped and
// reported; so are the lines past the caps.
class ContactsFile {
public:
    // Caps on what is read: the file's bytes (what lies beyond is not read), a line's bytes, the contacts kept and a
    // field's characters (an e-mail address has at most 254).
    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr size_t kMaxContacts = 5000;
    static constexpr size_t kMaxFieldChars = 254;
    static constexpr size_t kFields = 6;

    // A line that was not read, by its number (from 1) and why; never its text.
    struct Skipped {
        size_t line;
        std::string reason;
    };

    // The contacts of the file's bytes, in file order; the lines not read into skipped (when given).
    static std::vector<Contact> parse(const std::string& bytes, std::vector<Skipped>* skipped);
    // The file of the contacts, which parse reads back the same; false (out untouched) when one cannot be written:
    // a field with a control character or over the cap, or more contacts than the cap.
    static bool format(const std::vector<Contact>& contacts, std::string& out);
    // Whether a character may stand in a field: not a control character (C0, DEL, C1).
    static bool allowed(char16_t c);
};

}  // namespace plat
