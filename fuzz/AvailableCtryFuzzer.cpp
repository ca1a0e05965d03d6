// fuzz-libs: peloxmc maplet mapengine mwt mawt bitmapgraphics mutil mzip mbase platform
// Fuzz target: the "availablectry" setting (and the same text as the language list) from arbitrary text (UTF-8):
// the first field of every "|" entry is an offered country and every "," code an offered language, in any letter
// case, and a code that is no entry's first field is not offered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mbase/String.h"
#include "peloxmc/ClientConfig.h"

namespace {

// The fields of text between separators.
template <class F>
void eachField(const String& text, MCHAR separator, F f)
{
    int start = 0;
    for (;;) {
        int end = text.indexOf(separator, start);
        f(text.substring(start, end < 0 ? text.length() : end));
        if (end < 0)
            return;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    String list;
    list.fromUTF8(data, static_cast<int>(size));
    ClientConfig config;
    config.setCountryList(&list);
    config.setLanguageList(&list);
    eachField(list, u'|', [&](const String& entry) {
        const int comma = entry.indexOf(u',');
        String code = comma >= 0 ? entry.substring(0, comma) : entry;
        if (!config.isCountryAvailable(code))
            std::abort();
        code.toUpperCase();
        if (!config.isCountryAvailable(code))
            std::abort();
    });
    eachField(list, u',', [&](const String& code) {
        if (!config.isLangAvailable(code))
            std::abort();
    });
    // A code longer than the whole list is no entry.
    String longer = list + u"x";
    if (config.isCountryAvailable(longer) || config.isLangAvailable(longer))
        std::abort();
    return 0;
}
