// fuzz-libs: platform
// Fuzz target: a contacts file of arbitrary bytes; every contact kept keeps to the caps and holds no control
// character, the skipped lines come in file order, and what was kept writes out and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/phone/ContactsFile.h"

using plat::Contact;
using plat::ContactsFile;

namespace {

bool fieldFits(const std::u16string& field)
{
    if (field.size() > ContactsFile::kMaxFieldChars)
        return false;
    for (char16_t c : field)
        if (!ContactsFile::allowed(c))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<ContactsFile::Skipped> skipped;
    const std::vector<Contact> contacts = ContactsFile::parse(bytes, &skipped);
    if (contacts.size() > ContactsFile::kMaxContacts)
        std::abort();
    for (size_t i = 1; i < skipped.size(); i++)
        if (skipped[i].line <= skipped[i - 1].line)
            std::abort();
    for (const Contact& c : contacts) {
        if (c == Contact())
            std::abort();
        const std::u16string* fields[] = {&c.firstName, &c.lastName, &c.mobile, &c.email[0], &c.email[1], &c.email[2]};
        for (const std::u16string* f : fields)
            if (!fieldFits(*f))
                std::abort();
    }
    std::string written;
    if (!ContactsFile::format(contacts, written))
        std::abort();
    std::vector<ContactsFile::Skipped> again;
    if (ContactsFile::parse(written, &again) != contacts || !again.empty())
        std::abort();
    return 0;
}
